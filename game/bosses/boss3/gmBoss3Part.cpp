// Boss3's part (342), which rides the body's node 2 and plays its own
// reactions, and the effects that ride the same node: the jet and the two
// defeat smokes.
#include "game/bosses/boss3/gmBoss3.h"
#include "framework/gsTask.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"

namespace {

// Keeps the part on the body's node and lets it break out of the shared motion rows for short
// reactions of its own. Each frame it is placed first, then its hook runs, then the requests in
// the body's status word are served, each bit cleared as it is taken. While a reaction plays, the
// part's reacting bit keeps the body's row changes off it; the resume clears the bit and joins the
// body's current row. The jet and the smokes follow the same node with frame functions of their
// own.
constexpr uint16_t kB3pPriority = 0x1500;
constexpr uint32_t kB3pDisp = 0x1u | 0x4u | 0x400000u | 0x8000000u;
constexpr uint32_t kB3pMoveSet = 0x1100;
constexpr uint32_t kB3pNoTarget = 0x8000;
constexpr uint32_t kB3pFadeLook = 0x10000000;
constexpr uint32_t kB3pInstRotation = 0x20;

// The model's layer blending of the defeat's fade.
void b3pFadeLook(GM_OBJ_WORK* o) {
  if (GM_MODEL* m = o->model) {
    m->flags |= kB3pFadeLook;
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
}

void b3pFollowEffect(GM_OBJ_WORK* o, GM_OBJ_WORK* body) {
  const int32_t i = gmBoss3NodeEntry(body);
  // With no usable node entry the effect stays where it is.
  if (i < 0) return;
  gmBossPlaceAtNodeEffect(o, &gmBoss3Body(body)->nodeTable, i, 1, nullptr);
  reinterpret_cast<GM_EFF_WORK*>(o)->inst.flags |= kB3pInstRotation;
}

// --- reaction hooks ---
void b3pIdle(GM_OBJ_WORK* o);
void b3pAwaitEnd(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  gmBoss3PartResume(o);
  gmBoss3Part(o)->hook = b3pIdle;
}
void b3pAwaitHurtEnd(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  // b3pMain tests this bit before it starts the defeat smoke, so it must not outlast the hurt
  // reaction.
  gmBossEvents(o) &= ~kGmBoss3PartSmoke;
  gmBoss3PartResume(o);
  gmBoss3Part(o)->hook = b3pIdle;
}
void b3pIdle(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  if (!body || !(gmBossStatus(body) & kGmBoss3Taunt)) return;
  gmBossStatus(body) &= ~kGmBoss3Taunt;
  gmBoss3PartReact(o, (body->dispFlags & kGmDispMirrorX) ? 0 : 1);
  gmBoss3Part(o)->hook = b3pAwaitEnd;
}

void b3pMain(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  const int32_t i = gmBoss3NodeEntry(body);
  // An entry of 0 or more also proves that the body exists, since gmBoss3NodeEntry gives -1 for a
  // null body.
  if (i >= 0) gmBossPlaceAtNodeModel(o, &gmBoss3Body(body)->nodeTable, i, 1, nullptr);
  GM_BOSS3_PART_WORK* w = gmBoss3Part(o);
  if (w->hook) w->hook(o);
  // The hook has already run, so a reaction can still end after the body is gone.
  if (!body) return;
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss3PartDefeat) {
    st &= ~kGmBoss3PartDefeat;
    if (!(gmBossEvents(o) & kGmBoss3PartSmoke)) gmBossPartSmoke(o);
    // With no hook left, nothing returns the part to idle after the defeat request.
    w->hook = nullptr;
  }
  // A hurt replaces whatever hook was set, so it cuts into another reaction. If the hurt row is
  // already playing, gmBoss3PartReact lets it run on.
  if (st & kGmBoss3Hurt) {
    st &= ~kGmBoss3Hurt;
    gmBoss3PartReact(o, 2);
    gmBossPartSmoke(o);
    w->hook = b3pAwaitHurtEnd;
  }
  if (st & kGmBoss3Fade) {
    st &= ~kGmBoss3Fade;
    b3pFadeLook(o);
  }
  // The part copies the body's held flag, so both freeze together during the defeat and move again
  // together.
  o->dispFlags = (body->dispFlags & kGmDispHeld) ? (o->dispFlags | kGmDispHeld) : (o->dispFlags & ~kGmDispHeld);
}

void b3pStart(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* stage = gmObjGet(o->owner);
  // As with the body, the real frame function waits for the link, because it relies on the body
  // being there.
  if (!stage || !(gmBossEvents(stage) & kGmBoss3Linked)) return;
  o->main2 = b3pMain;
  gmBoss3Part(o)->hook = b3pIdle;
}

// --- effects on node 2 ---
void b3pJetMain(GM_OBJ_WORK* o) {
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
  GM_OBJ_WORK* body = gmObjGet(o->parent);
  // Ending takes two steps: without the body or the alive bit the effect is told to stop, and the
  // object is killed once its ended flag shows.
  if (!body || !(gmBossStatus(body) & kGmBoss3JetAlive)) gmObjEffectStop(o);
  if (body) b3pFollowEffect(o, body);
}
void b3pSmokeMain(GM_OBJ_WORK* o) {
  if (GM_OBJ_WORK* body = gmObjGet(o->parent)) b3pFollowEffect(o, body);
}
void b3pNodeEffect(GM_OBJ_WORK* body, int32_t id, float z, GM_OBJ_FUNC main) {
  GM_EFF_WORK* e = gmEffSpawnBoss(id, body);
  if (!e) return;
  gmEffAddOffset(e, 0.0f, 0.0f, z);
  e->obj.main2 = main;
}

}  // namespace

GM_OBJ_WORK* gmBoss3PartCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, sizeof(GM_BOSS3_PART_WORK), kB3pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  GM_BOSS3_PART_WORK* w = gmBoss3Part(o);
  if (gmBoss3Models) {
    gmObjAttachModel(&w->modelBuf, o, &gmBoss3Models[1]);
    gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(kGmBoss3PartMotionSlot), nullptr, 0, 0x40, 0x10);
  }
  o->dispFlags |= kB3pDisp;
  o->flags |= kGmObjNoCull;
  // The part's boxes are all disabled, so hits on the boss go through the body's hurt box.
  for (GM_HIT_BOX& b : so->box) b.flags |= kGmHitOnce | kGmHitDisabled;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kB3pMoveSet;
  if (o->model) o->model->blendStep = 0.125f;
  so->stageFlags |= kB3pNoTarget;
  w->row = -1;
  o->main2 = b3pStart;
  o->task->destroy = gmBossChildRelease;
  return o;
}

void gmBoss3PartReact(GM_OBJ_WORK* part, int32_t row) {
  if (!part || row < 0 || row > 2) return;
  GM_BOSS3_PART_WORK* w = gmBoss3Part(part);
  // The row is kept after a reaction ends, so the reacting bit is tested too; otherwise the same
  // reaction could not play twice in a row.
  if (w->row == row && (gmBossEvents(part) & kGmBoss3PartReacting)) return;
  gmBossEvents(part) |= kGmBoss3PartReacting;
  w->row = row;
  gmBossPlayRowHalf(&gmBoss3PartMotions[row], part);
}

void gmBoss3PartResume(GM_OBJ_WORK* part) {
  // The bit is cleared before the body is looked up, so the part is never left marked as reacting
  // when the body is gone.
  gmBossEvents(part) &= ~kGmBoss3PartReacting;
  GM_OBJ_WORK* body = gmObjGet(part->parent);
  if (!body) return;
  const int32_t row = gmBoss3Body(body)->motionRow;
  if (row < 0 || row >= kGmBoss3MotionRows) return;
  const GM_BOSS_ROW_HALF& h = gmBoss3Motions[row].half[1];
  gmBossSetMotion(h.motion, part, h.loop, 1);
  // The body is somewhere inside its motion by now. Copying its frame puts the part in step with
  // it instead of starting from the beginning.
  if (part->model && body->model) part->model->motionFrame[0] = body->model->motionFrame[0];
}

void gmBoss3Jet(GM_OBJ_WORK* body) { b3pNodeEffect(body, 4, -30.0f, b3pJetMain); }

void gmBoss3DefeatSmoke(GM_OBJ_WORK* body) { b3pNodeEffect(body, 5, -32.0f, b3pSmokeMain); }

void gmBoss3DefeatSmoke2(GM_OBJ_WORK* body) { b3pNodeEffect(body, 3, -32.0f, b3pSmokeMain); }
