// Boss1's two parts (336, the striker with its chain; 337, the reactor), the
// landing shockwave with its travelling waves, and the chain's break.
#include <algorithm>

#include "framework/gsTask.h"
#include "framework/kyMalloc.h"
#include "framework/kyRand.h"
#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmResTable.h"
#include "shell/gmMathUtil.h"

namespace {

// Runs the striker and the reactor, which follow nodes of the body and act on request bits in its
// status word. Both wait for the stage object's linked bit before their main routines start. The
// striker carries the attack box at its tip, and on request creates the shockwave with two waves
// or breaks its chain into flying links. The reactor steps between idle, a reaction to the
// striker's hit and a reaction to a flash. Each request bit is cleared by the part that serves it,
// so it is answered once.
constexpr uint16_t kB1pPriority = 0x1500;
constexpr uint32_t kB1pNoTarget = 0x8000;
constexpr int32_t kB1pMotionTable = 64;
constexpr int32_t kB1pMatTable = 16;
constexpr int32_t kB1pChain = 9;  // nodes 2 to 10
constexpr int32_t kB1pTip = 11;
// These must match the order of the node list in the body's start routine: entry 0 is node 13,
// entry 1 is node 11.
constexpr int32_t kB1pBodyNode13 = 0;  // entries of the body's node table
constexpr int32_t kB1pBodyNode11 = 1;
constexpr int32_t kB1pShockHarm = 10;
// Angle units in one degree: 65536 / 360.
constexpr float kB1pDegree = 182.04443359375f;
constexpr int32_t kB1pLinkLife = 180;

GM_BOSS1_STRIKER_WORK* b1pStriker(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS1_STRIKER_WORK*>(o); }
GM_BOSS1_REACTOR_WORK* b1pReactor(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS1_REACTOR_WORK*>(o); }
GM_OBJ_WORK* b1pBody(GM_OBJ_WORK* part) { return gmObjGet(part->parent); }

GM_OBJ_WORK* b1pPartCreate(GM_EVT_REC* rec, float x, float y, uint32_t size) {
  GM_STAGE_OBJ_WORK* so = gmStageObjCreate(rec, x, y, size, kB1pPriority);
  if (!so) return nullptr;
  GM_OBJ_WORK* o = &so->obj;
  o->moveFlags |= kGmMoveNoMap;
  o->flags |= kGmObjNoCull;
  so->stageFlags |= kB1pNoTarget;
  return o;
}

// Model `model` of the row's set in the part's buffer, its motion bank bound.
void b1pPartModel(GM_OBJ_WORK* o, GM_MODEL* buf, int32_t model, int32_t motionSlot) {
  // With no model set loaded the part exists without a model, which is why the routines below test
  // o->model.
  if (!gmBoss1ModelSet) return;
  gmObjAttachModel(buf, o, &gmBoss1ModelSet[model]);
  gmModelLoadMotion(nullptr, o->model, 0, 1, gmResSlot(motionSlot), nullptr, 0, kB1pMotionTable, kB1pMatTable);
  o->model->blendStep = 0.125f;
}

// --- part 336 ---
void b1pStrikerDraw(GM_OBJ_WORK* o) {
  // The overrides have to reach the model before the draw, or the chain nodes would be drawn
  // without this frame's matrices.
  gmBossNodeTableToModel(&b1pStriker(o)->overrides, o);
  gmObjDraw(o);
}

// Frees the striker's own node table and overrides first, then goes through the release shared
// with the other pieces.
void b1pStrikerDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_BOSS1_STRIKER_WORK* s = b1pStriker(o);
    gmBossNodesRelease(o, &s->nodeTable, &s->overrides);
  }
  gmBossChildRelease(head);
}

// Does nothing once the body is gone. Otherwise it copies the body's status bits into the
// striker's flags, places the striker on node 13, and only then serves requests and moves the
// attack box, since those use the new position.
void b1pStrikerMain(GM_OBJ_WORK* o) {
  GM_BOSS1_STRIKER_WORK* s = b1pStriker(o);
  GM_OBJ_WORK* body = b1pBody(o);
  if (!body) return;
  uint32_t& st = gmBossStatus(body);
  const bool rotates = (st & kGmBoss1StrikerRotates) != 0;
  o->dispFlags = rotates ? (o->dispFlags | kGmDispNoFacing) : (o->dispFlags & ~kGmDispNoFacing);
  // Fades the previous motion by hand with the model's blending flag off. At a step of 0.007, a
  // blend of 1 takes 143 frames. When the blend reaches 0 the hold ends, and the loop flag is set
  // if the current set loops its striker motion.
  if ((s->flags & kGmBoss1StrikerHold) && o->model) {
    GM_MODEL* m = o->model;
    m->flags &= ~kGmModelBlending;
    if (m->blend > 0.0f) m->blend = std::max(0.0f, m->blend - m->blendStep);
    if (m->blend <= 0.0f) {
      m->blend = 0.0f;
      s->flags &= ~kGmBoss1StrikerHold;
      const int32_t set = gmBoss1Body(body)->motionSet;
      if (set >= 0 && gmBoss1MotionSets[set][1].loop) o->dispFlags |= kGmDispLoop;
    }
  }
  const bool beaten = (st & kGmBoss1Beaten) != 0;
  // The striker freezes when the boss is beaten or whenever the body itself is held.
  const bool frozen = beaten || (body->dispFlags & kGmDispHeld);
  o->dispFlags = frozen ? (o->dispFlags | kGmDispHeld) : (o->dispFlags & ~kGmDispHeld);
  o->dispFlags = (st & kGmBoss1PartsHidden) ? (o->dispFlags | kGmDispHidden) : (o->dispFlags & ~kGmDispHidden);
  const bool noHit = beaten || (st & kGmBoss1StrikerNoHit);
  // kGmObjDefeated serves here as a switch for hits: it is recomputed every frame, so the striker
  // can hit again once neither status bit is set.
  o->flags = noHit ? (o->flags | kGmObjDefeated) : (o->flags & ~kGmObjDefeated);
  gmBossPlaceAtNodeModel(o, &gmBoss1Body(body)->nodeTable, kB1pBodyNode13, rotates ? 1 : 0, nullptr);
  if (st & kGmBoss1ReqShock) {
    st &= ~kGmBoss1ReqShock;
    gmBoss1SpawnShockwave(o);
  }
  if (st & kGmBoss1ReqChain) {
    st &= ~kGmBoss1ReqChain;
    gmBoss1BreakChain(o);
  }
  GM_VEC3 tip;
  // Keeps attack box 1 on the tip, entry 0 of the striker's table. The offset is relative to the
  // object: a tip at x 130 with the striker at 100 gives 30. If the node gives no position, the
  // last offset stays.
  if (gmBossNodePos(&s->nodeTable, 0, &tip)) {
    s->so.box[1].offset[0] = tip.x - o->pos.x;
    s->so.box[1].offset[1] = tip.y - o->pos.y;
    s->so.box[1].offset[2] = 0.0f;
  }
}

void b1pStrikerStart(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* ctrl = gmObjGet(o->owner);
  if (!ctrl || !(gmBossEvents(ctrl) & kGmBoss1Linked)) return;
  GM_BOSS1_STRIKER_WORK* s = b1pStriker(o);
  gmBossNodeListInit(&s->nodeList, o);
  gmBossNodeTableInit(&s->nodeTable, kB1pChain + 1);
  gmBossNodeListAdd(&s->nodeList, &s->nodeTable);
  for (int32_t i = 0; i < s->nodeTable.capacity; ++i) {
    // Entry 0 is the tip, node 11; entries 1 to 9 are nodes 2 to 10.
    s->nodeTable.entries[i].node = i == 0 ? kB1pTip : i + 1;
    s->nodeTable.count = uint16_t(i + 1);
    s->nodeEntry[i] = i;
  }
  gmBossNodeOverrideInit(&s->overrides, kB1pChain);
  s->overrides.count = s->overrides.capacity;
  for (int32_t i = 0; i < s->overrides.capacity; ++i) {
    // Override i drives node i + 2, the same node as table entry i + 1. gmBoss1BreakChain relies
    // on this pairing.
    s->overrides.entries[i].node = i + 2;
    s->overrideEntry[i] = i;
  }
  gmBossNodeHookInstall(o);
  o->main2 = b1pStrikerMain;
}

// --- part 337 ---
void b1pReactorIdle(GM_OBJ_WORK* o);
void b1pReactorReact(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  gmBoss1ReactorBack(o);
  b1pReactor(o)->step = b1pReactorIdle;
}
// Differs from b1pReactorReact in clearing the smoke event, so that a later last-smoke request can
// show smoke again.
void b1pReactorHurt(GM_OBJ_WORK* o) {
  if (!gmBossIsMotionDone(o)) return;
  gmBossEvents(o) &= ~kGmBoss1ReactorSmoke;
  gmBoss1ReactorBack(o);
  b1pReactor(o)->step = b1pReactorIdle;
}
// The hit bit is cleared as it is taken. A hit during a running reaction stays set and is answered
// when the reactor is idle again.
void b1pReactorIdle(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* body = b1pBody(o);
  if (!body || !(gmBossStatus(body) & kGmBoss1StrikerHit)) return;
  gmBossStatus(body) &= ~kGmBoss1StrikerHit;
  gmBoss1ReactorMotion(0, o);
  b1pReactor(o)->step = b1pReactorReact;
}

// Places the reactor, runs its step, then looks at the requests, so a request overrides whatever
// the step has just chosen.
void b1pReactorMain(GM_OBJ_WORK* o) {
  GM_BOSS1_REACTOR_WORK* r = b1pReactor(o);
  GM_OBJ_WORK* body = b1pBody(o);
  if (!body) return;
  GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  GM_VEC3 at;
  if (gmBossNodePos(&b->nodeTable, kB1pBodyNode11, &at)) {
    o->pos = at;
    o->dispFlags |= kGmDispPostMatrix;
    // Only the rotation goes into the post matrix, because the node's position is already in
    // o->pos and would otherwise count twice.
    if (o->model) gmMatRotationOnly(&b->nodeTable.entries[kB1pBodyNode11].world, &o->model->postMatrix);
  }
  if (r->step) r->step(o);
  uint32_t& st = gmBossStatus(body);
  if (st & kGmBoss1ReqLastSmoke) {
    st &= ~kGmBoss1ReqLastSmoke;
    if (!(gmBossEvents(o) & kGmBoss1ReactorSmoke)) gmBossPartSmoke(o);
    // Ends the reactions: with an empty step the reactor no longer answers the striker's hits.
    r->step = gmObjNop;
  }
  if (st & kGmBoss1Flashed) {
    st &= ~kGmBoss1Flashed;
    // Replaces a reaction to the striker's hit that may still be running, since row 1 differs from
    // row 0.
    gmBoss1ReactorMotion(1, o);
    gmBossPartSmoke(o);
    r->step = b1pReactorHurt;
  }
  if (st & kGmBoss1ReqPartsFade) {
    st &= ~kGmBoss1ReqPartsFade;
    if (GM_MODEL* m = o->model) {
      m->layerBlendOn = 1;
      m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
    }
  }
  o->dispFlags = (body->dispFlags & kGmDispHeld) ? (o->dispFlags | kGmDispHeld) : (o->dispFlags & ~kGmDispHeld);
}

void b1pReactorStart(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* ctrl = gmObjGet(o->owner);
  if (!ctrl || !(gmBossEvents(ctrl) & kGmBoss1Linked)) return;
  o->main2 = b1pReactorMain;
  b1pReactor(o)->step = b1pReactorIdle;
}

// --- the shockwave and the waves ---
struct GM_BOSS1_SHOCK_WORK {
  // Must stay first, because b1pShockMain and gmBoss1SpawnShockwave cast the object pointer
  // straight to this type.
  GM_EFF_WORK eff;
  int32_t harm;
};

// Takes back the count added in b1pFightEffect if the stage object still exists, and clears the
// owner link before the object is destroyed.
void b1pEffChildDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    if (GM_OBJ_WORK* owner = gmObjGet(o->owner)) --gmBossChildCount(owner);
    o->owner = GM_OBJ_HANDLE{};
  }
  gmObjDestroy(head);
}

// The shockwave can hit for its first 10 runs; the eleventh sets the defeated flag, and the effect
// plays on until its motion ends.
void b1pShockMain(GM_OBJ_WORK* o) {
  auto* w = reinterpret_cast<GM_BOSS1_SHOCK_WORK*>(o);
  if (w->harm > 0) {
    --w->harm;
  } else {
    o->flags |= kGmObjDefeated;
  }
  gmObjKillAfterMotion(o);
}

// Builds an effect on the striker but hands its ownership to the stage object, which counts it
// among its live children. The destroy routine must be the matching one, or that count would never
// go down again.
GM_EFF_WORK* b1pFightEffect(GM_OBJ_WORK* striker, uint32_t size, const GM_EFF_DESC& row, int32_t dataSlot) {
  GM_EFF_WORK* e = gmEffBuild(size, striker, &row, nullptr, dataSlot, kGmBoss1TexBundleSlot, kGmBoss1TexListSlot, 0, 0);
  if (!e) return nullptr;
  GM_OBJ_WORK* ctrl = gmObjGet(striker->owner);
  e->obj.owner = gmObjHandle(ctrl);
  if (ctrl) ++gmBossChildCount(ctrl);
  e->obj.task->destroy = b1pEffChildDestroy;
  return e;
}

// Both waves share the row and start at the shockwave's position; only the mirror flag tells the
// left one from the right one.
void b1pSpawnWave(GM_OBJ_WORK* striker, const GM_OBJ_WORK* shock, float offset, int left) {
  const GM_EFF_DESC row{0, 1, 0, {0.0f, 4.0f, -offset}, {0xF1C8, 0, 0}, 1.0f, gmObjKillAfterMotion, -1, -1};
  GM_EFF_WORK* e = b1pFightEffect(striker, sizeof(GM_EFF_WORK), row, kGmBoss1WaveSlot);
  if (!e) return;
  e->obj.pos = shock->pos;
  e->obj.dispFlags = left ? (e->obj.dispFlags & ~kGmDispMirrorX) : (e->obj.dispFlags | kGmDispMirrorX);
}

// The chain pieces' waiting and launch.
GM_BOSS_LINK_WORK* b1pLink(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_LINK_WORK*>(o); }

void b1pLinkWait(GM_OBJ_WORK* o) {
  GM_BOSS_LINK_WORK* l = b1pLink(o);
  // The link stays part of the chain until its delay has run out.
  if (l->frames > 0) {
    --l->frames;
    return;
  }
  gmBossPinChildFollowNode(o);
  const int32_t r = int32_t(gmRand() % 180u);
  // Leaves two sectors of about 90 degrees, one to each side: r from 0 to 90 gives -45 to 45
  // degrees, r from 91 to 179 gives 136 to 224. No link starts straight up or down.
  const float degrees = r <= 90 ? float(r - 45) : float(r + 45);
  const QX_ANGLE a = qxTruncInt(degrees * kB1pDegree);
  const float s = l->last ? 3.0f : 5.0f;
  o->speed.y = qxSinAngle(a) * s;
  o->speed.x = qxCosAngle(a) * s;
  o->moveFlags |= kGmMoveGravity;
  l->pin.enabled = 1;
  // The same counter that held the launch delay is loaded again as the callback changes from
  // waiting to gmBossLinkFly.
  l->frames = kB1pLinkLife;
  l->pin.matrixCb = gmBossLinkFly;
  // Built at once, so the frame of the launch already has a matrix for the freed link.
  gmBossPinChildBuildMatrix(o);
}

// A random axis of the chain's spin (h, then the azimuth, from kyRand).
void b1pSpinAxis(QX_QUATERNION* out, QX_ANGLE angle) {
  // Maps the draw to a height from -1 to 1: 0 gives -1 and 16384 gives 0. The second draw gives
  // the azimuth, where 16384 means 180 degrees.
  const float h = std::clamp(float(kyRand()) / 32768.0f * 2.0f - 1.0f, -1.0f, 1.0f);
  const QX_ANGLE azimuth = qxTruncInt(float(kyRand()) / 32768.0f * 360.0f * kB1pDegree);
  QX_VECTOR axis;
  gmDirFromAngle(&axis, azimuth, h);
  qxQuatFromAxisAngle(out, axis.x, axis.y, axis.z, angle);
}

}  // namespace

GM_OBJ_WORK* gmBoss1StrikerCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = b1pPartCreate(rec, x, y, sizeof(GM_BOSS1_STRIKER_WORK));
  if (!o) return nullptr;
  b1pPartModel(o, &b1pStriker(o)->modelBuf, 1, kGmBoss1StrikerMotionSlot);
  GM_STAGE_OBJ_WORK* so = gmStageObj(o);
  o->dispFlags |= kGmDispLoop;
  GM_HIT_BOX& b = so->box[1];
  // A 32 by 32 box, moved to the tip every frame by b1pStrikerMain. Boxes 0 and 2 are disabled,
  // leaving this as the box the striker hits with.
  gmHitBoxSet(&b, -16, -16, 16, 16, b.zMin, b.zMax);
  b.flags |= kGmHitActive;
  b.onAttack = gmBossPartOnTouch;
  so->box[0].flags |= kGmHitDisabled;
  so->box[2].flags |= kGmHitDisabled;
  o->draw = b1pStrikerDraw;
  o->task->destroy = b1pStrikerDestroy;
  o->main2 = b1pStrikerStart;
  return o;
}

GM_OBJ_WORK* gmBoss1ReactorCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = b1pPartCreate(rec, x, y, sizeof(GM_BOSS1_REACTOR_WORK));
  if (!o) return nullptr;
  b1pPartModel(o, &b1pReactor(o)->modelBuf, 2, kGmBoss1ReactorMotionSlot);
  o->dispFlags |= 0x8400004u;
  // The reactor has no node table of its own, so the shared release is enough here, unlike for the
  // striker.
  o->task->destroy = gmBossChildRelease;
  o->main2 = b1pReactorStart;
  return o;
}

// Starts reaction n, unless that same reaction is already running. The own-reaction bit makes
// gmBoss1SetMotionSet leave the reactor alone until gmBoss1ReactorBack clears it.
void gmBoss1ReactorMotion(int32_t n, GM_OBJ_WORK* reactor) {
  if (!reactor || n < 0 || n > 1) return;
  GM_BOSS1_REACTOR_WORK* r = b1pReactor(reactor);
  uint32_t& ev = gmBossEvents(reactor);
  if ((ev & kGmBoss1ReactorOwn) && n == r->row) return;
  r->row = n;
  ev |= kGmBoss1ReactorOwn;
  const GM_BOSS1_MOTION_REC& m = gmBoss1ReactorMotions[n];
  if (!m.keep) {
    gmBossSetMotion(m.motion, reactor, m.loop, m.blend);
  } else if (m.loop) {
    reactor->dispFlags |= kGmDispLoop;
  }
  if (GM_MODEL* model = reactor->model) {
    model->motionSpeed[0] = m.speed;
    model->blendStep = m.blendStep;
  }
}

// Gives the reactor back to the body's motion set: it blends to the motion noted in reactorMotion,
// which may have changed during the reaction, and takes over the body's frame so that both run in
// step. With the body gone, only the bit is cleared.
void gmBoss1ReactorBack(GM_OBJ_WORK* reactor) {
  gmBossEvents(reactor) &= ~kGmBoss1ReactorOwn;
  GM_OBJ_WORK* body = b1pBody(reactor);
  if (!body) return;
  const GM_BOSS1_BODY_WORK* b = gmBoss1Body(body);
  if (reactor->model) gmModelBlendMotion(reactor->model, b->reactorMotion);
  if (b->motionSet >= 0 && gmBoss1MotionSets[b->motionSet][2].loop) reactor->dispFlags |= kGmDispLoop;
  if (reactor->model && body->model) reactor->model->motionFrame[0] = body->model->motionFrame[0];
}

GM_OBJ_WORK* gmBoss1SpawnShockwave(GM_OBJ_WORK* striker) {
  const GM_EFF_DESC row{0, 1, 1, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, 1.0f, b1pShockMain, -1, -1};
  GM_EFF_WORK* e = b1pFightEffect(striker, sizeof(GM_BOSS1_SHOCK_WORK), row,
                                  gmBossFinalZone() ? kGmBoss1ShockFinalSlot : kGmBoss1ShockSlot);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  // The striker's own x is the starting value, for the case that the tip node gives no position.
  GM_VEC3 tip{striker->pos.x, 0.0f, 0.0f};
  gmBossNodePos(&b1pStriker(striker)->nodeTable, 0, &tip);
  // The height does not follow the tip: it is 314, or 3770 in the final zone.
  o->pos = GM_VEC3{tip.x, gmBoss1Base() + 314.0f, 0.0f};
  // Lets the shockwave hit; b1pShockMain sets the flag again when harm has run out.
  o->flags &= ~kGmObjDefeated;
  const uint16_t attack[2] = {0x0000, 0x0006};
  const uint16_t guard[2] = {0xFFFB, 0xFFFB};
  gmObjSetHitMasks(o, attack, guard, 1);
  if (o->boxes && o->boxCount >= 2) {
    GM_HIT_BOX& b = o->boxes[1];
    gmHitBoxSet(&b, -64, -32, 64, 32, b.zMin, b.zMax);
    b.flags |= kGmHitActive;
  }
  reinterpret_cast<GM_BOSS1_SHOCK_WORK*>(o)->harm = kB1pShockHarm;
  b1pSpawnWave(striker, o, 40.0f, 1);
  b1pSpawnWave(striker, o, 40.0f, 0);
  return o;
}

// Makes one flying piece for each of the nine chain nodes. A piece that cannot be created is
// skipped, and the others still break off.
void gmBoss1BreakChain(GM_OBJ_WORK* striker) {
  GM_BOSS1_STRIKER_WORK* s = b1pStriker(striker);
  for (int32_t i = 0; i < kB1pChain; ++i) {
    // Override i and node entry i + 1 both stand for node i + 2: for i = 0 that is node 2, for i =
    // 8 node 10.
    GM_BOSS_PIN_CHILD_WORK* pin = gmBossPinChildCreate(striker, &s->overrides, s->overrideEntry[i], &s->nodeTable,
                                                       s->nodeEntry[i + 1], sizeof(GM_BOSS_LINK_WORK));
    if (!pin) continue;
    GM_OBJ_WORK* o = &pin->eff.obj;
    GM_BOSS_LINK_WORK* l = b1pLink(o);
    const bool last = i == kB1pChain - 1;
    // Stays off until b1pLinkWait launches the piece.
    pin->enabled = 0;
    qxMatrixIdentity(&pin->matrix);
    // A delay of 0 to 19 frames, drawn for each link, so they do not all leave together.
    l->frames = int32_t(gmRand() % 20u);
    pin->matrixCb = b1pLinkWait;
    qxQuatIdentity(&l->spin);
    for (int k = 0; k < 2; ++k) {
      QX_QUATERNION q;
      // Two turns about random axes are combined into one spin. Each is about 20 degrees, or about
      // 5 for the last link, which also flies slower and has the larger map box.
      b1pSpinAxis(&q, last ? 910 : 3640);
      qxQuatMultiply(&l->spin, &l->spin, &q);
    }
    pin->pivot = QX_VECTOR{0.0f, last ? 32.0f : 8.0f, 0.0f};
    l->last = last ? 1 : 0;
    // Unlike the striker, a loose link collides with the map, using a box of 8 units to each side,
    // or 24 for the last.
    o->moveFlags &= ~kGmMoveNoMap;
    const int16_t e = last ? 24 : 8;
    o->mapBox[0] = int16_t(-e);
    o->mapBox[1] = int16_t(-e);
    o->mapBox[2] = e;
    o->mapBox[3] = e;
    o->moveFlags |= 0x1200u;
    qxQuatIdentity(&pin->rotation);
  }
}
