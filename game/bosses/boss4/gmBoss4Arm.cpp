// Boss4's arm: the second model of the body, on the body's node 2. It plays
// the arm half of the body's motion rows and reacts to the body's requests:
// taunts, the hurt reaction with its spark, the two throws and the last
// spark at the defeat.
#include "framework/gsTask.h"
#include "game/bosses/boss4/gmBoss4.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmResTable.h"
#include "shell/gmMathUtil.h"

namespace {

// Runs the arm as a follower of the body. Once the stage object has raised its spawned event,
// b4aMain places the arm at the body's node 2 each frame, steps its turn, runs the current hook
// and then takes request bits from the body's status word. A request plays a reaction row and sets
// the hook that waits for its end; gmBoss4ArmResume then returns the arm to the row in the body's
// armRow. The stage object is reached through owner and the body through parent, so both links
// must be set.
constexpr uint16_t kB4aPriority = 0x150A;
constexpr uint32_t kB4aDisp = kGmDispLoop | 0x400000 | kGmDispRenderState;

GM_BOSS4_ARM_WORK* b4aA(GM_OBJ_WORK* o) { return gmBoss4Arm(o); }

void b4aRelease(GS_TASK_HEAD* head) {
  if (auto* obj = static_cast<GM_OBJ_WORK*>(head->extra)) gmSnmRelease(&b4aA(obj)->snm);
  gmBossChildRelease(head);
}

void b4aIdle(GM_OBJ_WORK* o);
void b4aAwaitEnd(GM_OBJ_WORK* o) {
  if (!(o->dispFlags & kGmDispEnded)) return;
  gmBoss4ArmResume(o);
  b4aA(o)->hook = b4aIdle;
}
void b4aAwaitHurtEnd(GM_OBJ_WORK* o) {
  if (!(o->dispFlags & kGmDispEnded)) return;
  // Clearing this bit is what ends the spark: b4aSparkMain stops its effect once it finds the bit
  // clear.
  b4aA(o)->status &= ~kGmBoss4ArmSparkLives;
  gmBoss4ArmResume(o);
  b4aA(o)->hook = b4aIdle;
}
void b4aIdle(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  // The taunt is read only in this hook, so a touch during a reaction leaves the bit set and is
  // answered when the arm is idle again.
  if (!body || !(gmBossStatus(body) & kGmBoss4StTaunt)) return;
  gmBossStatus(body) &= ~kGmBoss4StTaunt;
  gmBoss4ArmReact(gmBoss4Body(body)->turn.side == 0 ? 1 : 0, o);
  b4aA(o)->hook = b4aAwaitEnd;
}

void b4aSparkMain(GM_OBJ_WORK* eff) {
  gmEffFollowParent(eff);
  GM_OBJ_WORK* arm = gmObjGet(eff->parent);
  if (!arm || !(b4aA(arm)->status & kGmBoss4ArmSparkLives)) gmObjEffectStop(eff);
  if (eff->dispFlags & kGmDispEnded) eff->flags |= kGmObjKill;
}

void b4aMain(GM_OBJ_WORK* o) {
  GM_BOSS4_ARM_WORK* a = b4aA(o);
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  if (body) {
    GM_BOSS4_BODY_WORK* b = gmBoss4Body(body);
    const int32_t i = gmBoss4NodeEntry(&b->snm, 2);
    if (i >= 0) {
      const KY_MATRIX& n = b->snm.table.entries[i].world;
      // x comes from the body, not from the node matrix, and y changes sign between the matrix and
      // the object's position.
      o->pos = GM_VEC3{body->pos.x, -n.m[13], n.m[14]};
      if (o->model) {
        o->dispFlags |= kGmDispPostMatrix;
        gmMatRotationOnly(&n, &o->model->postMatrix);
      }
    }
  }
  gmBoss4TurnStep(&a->turn);
  o->dispFlags = a->turn.side ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
  o->angle[1] = a->turn.yaw;
  // The hook runs before the requests below, so a reaction started there is first checked for its
  // end on the next frame. The requests are taken in order and each sets the hook, so when a throw
  // and the hurt bit are up together the hurt reaction wins.
  if (a->hook) a->hook(o);
  if (!body) return;
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss4StDefeatCue) {
    st &= ~kGmBoss4StDefeatCue;
    if (!(a->status & kGmBoss4ArmSparkLives)) gmBoss4ArmSpark(o);
    // Without a hook nothing resumes the arm or clears the spark bit, so a hurt reaction still
    // under way cannot cut the last spark short.
    a->hook = nullptr;
  }
  if (st & kGmBoss4StThrow3) {
    st &= ~kGmBoss4StThrow3;
    gmBoss4ArmReact(3, o);
    a->hook = b4aAwaitEnd;
  }
  if (st & kGmBoss4StThrow4) {
    st &= ~kGmBoss4StThrow4;
    gmBoss4ArmReact(4, o);
    a->hook = b4aAwaitEnd;
  }
  if (st & kGmBoss4StHurt) {
    st &= ~kGmBoss4StHurt;
    gmBoss4ArmReact(2, o);
    gmBoss4ArmSpark(o);
    a->hook = b4aAwaitHurtEnd;
  }
  if (st & kGmBoss4StFade) {
    st &= ~kGmBoss4StFade;
    if (GM_MODEL* m = o->model) {
      m->layerBlendOn = 1;
      m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
    }
  }
  o->dispFlags = (o->dispFlags & ~kGmDispHeld) | (body->dispFlags & kGmDispHeld);
}

void b4aStart(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* stage = gmObjGet(o->owner);
  if (!stage || !(gmBossEvents(stage) & kGmBoss4Spawned)) return;
  o->main2 = b4aMain;
  b4aA(o)->hook = b4aIdle;
  gmBoss4SnmInit(&b4aA(o)->snm, o, 4);
}

}  // namespace

// Taunt on side 1, taunt on side 0, hurt, throw cue 3, throw cue 4.
const GM_BOSS_ROW_HALF gmBoss4ArmReactions[5] = {
    {9, 0, 0, 1.0f, 1, 0.125f}, {10, 0, 0, 1.0f, 1, 0.125f}, {4, 0, 0, 1.0f, 0, 0.125f},
    {2, 0, 0, 1.0f, 0, 0.125f}, {3, 0, 0, 1.0f, 0, 0.125f},
};

GM_OBJ_WORK* gmBoss4ArmCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS4_ARM_WORK), kB4aPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* obj = &so->obj;
  GM_BOSS4_ARM_WORK* a = b4aA(obj);
  so->stageFlags |= kGmBoss4NoTarget;
  obj->moveFlags = (obj->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  for (GM_HIT_BOX& b : so->box) b.flags &= ~kGmHitActive;
  // The arm is model 1, so a table with a single model leaves it without one; b4aMain and
  // gmBoss4ArmResume test for that.
  if (gmBoss4Sys.models && gmBoss4Sys.modelCount > 1) {
    gmObjAttachModel(&a->modelBuf, obj, &gmBoss4Sys.models[1]);
    gmModelLoadMotion(nullptr, obj->model, 0, 1, gmResSlot(kGmBoss4ArmMotionSlot), nullptr, 0, 0x40, 0x10);
    obj->model->blendStep = 0.125f;
  }
  obj->flags |= kGmObjNoCull;
  obj->dispFlags |= kB4aDisp;
  obj->main2 = b4aStart;
  a->turn.side = 0;
  gmBoss4TurnStart(0, &a->turn, 0, 0);
  gmBoss4TurnStep(&a->turn);
  obj->task->destroy = b4aRelease;
  return obj;
}

void gmBoss4ArmReact(int32_t row, GM_OBJ_WORK* arm) {
  if (!arm || row < 0 || row >= 5) return;
  GM_BOSS4_ARM_WORK* a = b4aA(arm);
  // The same reaction asked for again while it runs carries on instead of restarting; a different
  // row replaces it at once.
  if ((a->status & kGmBoss4ArmReacting) && a->reaction == row) return;
  a->reaction = row;
  a->status |= kGmBoss4ArmReacting;
  gmBossPlayRowHalf(&gmBoss4ArmReactions[row], arm);
}

void gmBoss4ArmResume(GM_OBJ_WORK* arm) {
  GM_BOSS4_ARM_WORK* a = b4aA(arm);
  a->status &= ~kGmBoss4ArmReacting;
  GM_OBJ_WORK* body = gmObjGet(arm->parent);
  if (!body) return;
  // gmBoss4BodySetMotionRow updates armRow even while the arm reacts, so the arm joins the body's
  // present row, which need not be the one it left.
  const int32_t row = gmBoss4Body(body)->armRow;
  if (row < 0 || row >= kGmBoss4Rows) return;
  const GM_BOSS_ROW_HALF& h = gmBoss4Rows[row].half[1];
  gmBossSetMotion(h.motion, arm, 0, 1);
  arm->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (h.loop) arm->dispFlags |= kGmDispLoop;
  // Both halves must run in step: if the body is at frame 20, the arm joins at 20, not at 0.
  if (arm->model && body->model) arm->model->motionFrame[0] = body->model->motionFrame[0];
}

void gmBoss4ArmSpark(GM_OBJ_WORK* arm) {
  // Set before the spawn, because b4aSparkMain stops the effect when this bit is clear.
  b4aA(arm)->status |= kGmBoss4ArmSparkLives;
  GM_EFF_WORK* e = gmEffSpawn(99, arm);
  if (!e) return;
  gmEffSetOffset(e, 0.0f, 32.0f, 0.0f);
  e->obj.main2 = b4aSparkMain;
}
