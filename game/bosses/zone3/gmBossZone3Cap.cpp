// The zone 3 boss's cap (744): the piece that rides on the core's node and
// switches between idle, look and effect motions. Its node 3 eases toward a
// target angle every frame: the turn is restarted each frame, so it follows
// the target as it moves.
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/common/parts/gmBossZoneFx.h"
#include "game/bosses/common/parts/gmBossPartFx.h"
#include "game/bosses/common/parts/gmBossPartMove.h"
#include "game/bosses/zone3/gmBossZone3.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjHandle.h"
#include "game/objects/gmObjSys.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"

namespace {

// Runs the cap as ten table-driven states: each enter function picks a motion and installs an
// update hook. Except for the frozen state 0, the hooks turn the cap first and then decide whether
// to raise the done bit or change state. One status bit ties the attached effect to the states
// that want it, and the effect ends when that bit goes down. The body class's usual part update
// runs the hook, and drawing uses the model's draw parameter.
constexpr uint16_t kZ3kPriority = 0x1500;
constexpr uint32_t kZ3kEffectOn = 0x1;
constexpr uint32_t kZ3kFlashParam = 38;
constexpr uint32_t kZ3kPlainParam = 37;
constexpr float kZ3kBlendStep = 0.1f;

GM_BOSS_ZONE3_CAP_WORK* z3kCap(GM_OBJ_WORK* o) { return reinterpret_cast<GM_BOSS_ZONE3_CAP_WORK*>(o); }
uint32_t& z3kStatus(GM_OBJ_WORK* o) { return gmBossPartStatus(o); }

// The look step: a 10-frame turn toward t (restarted every frame), then the
// node override follows the cap's y angle.
void z3kLook(GM_OBJ_WORK* o, int parentLook) {
  // The target is angle 0 unless the parent is to be followed; a parent that is gone also leaves
  // 0.
  uint16_t t = 0;
  if (parentLook) {
    // Mirrors the parent's turn in 16-bit angles: 0x1000 becomes 0xF000.
    if (const GM_OBJ_WORK* parent = gmObjGet(o->parent)) t = uint16_t(-int32_t(parent->angle[1]));
  }
  const uint16_t diff = uint16_t(t - o->angle[1]);
  // The sign of the sine picks the shorter way round, even across the wrap: from 0xF000 to 0x1000
  // the difference is 0x2000, which turns forward.
  gmBossPartRotateTo(o, t, 10, qxSinAngle(diff) >= 0.0f ? 1 : 0);
  QX_MATRIX m;
  qxMatrixRotationY(&m, o->angle[1]);
  gmBossPartSetNodeMatrix(o, z3kCap(o)->overrideEntry, &m);
}

void z3kMotion(GM_OBJ_WORK* o, uint32_t motion, int loop, int blend, float speed = 1.0f) {
  gmBossSetMotion(motion, o, loop, blend);
  if (o->model) {
    o->model->motionSpeed[0] = speed;
    o->model->blendStep = kZ3kBlendStep;
  }
}

void z3kEffect(GM_OBJ_WORK* o) {
  // Must be set before the effect is made, because a clear bit is its signal to stop.
  z3kStatus(o) |= kZ3kEffectOn;
  // Stops once the cap's bit is clear, and ends after its motion.
  gmBossZoneEffectUntil(gmBossZoneEffect(147, o, 0.0f, -24.0f, 0.0f), kZ3kEffectOn, 0);
}

void z3kDone(GM_OBJ_WORK* o) { z3kStatus(o) |= kGmBossPartDone; }
void z3kPlain(GM_OBJ_WORK* o) {
  z3kLook(o, 0);
  z3kDone(o);
}
void z3kParent(GM_OBJ_WORK* o) {
  z3kLook(o, 1);
  z3kDone(o);
}
void z3kToIdle(GM_OBJ_WORK* o) {
  z3kLook(o, 0);
  // State 2 therefore lasts a single update. State 1 does not clear the done bit, so the one
  // raised below stays up.
  gmBossPartSetState(o, 1);
  z3kDone(o);
}
void z3kAfterMotion(GM_OBJ_WORK* o) {
  z3kLook(o, 0);
  if (!gmBossIsMotionDone(o)) return;
  gmBossPartSetState(o, 1);
  // One assignment drops the effect bit and raises done, now that the motion is over.
  z3kStatus(o) = (z3kStatus(o) & ~kZ3kEffectOn) | kGmBossPartDone;
}
void z3kWait(GM_OBJ_WORK* o) {
  z3kLook(o, 0);
  if (--o->timer > 0.0f) return;
  z3kMotion(o, 2, 1, 1);
  // Swapping the hook inside the state means the wait runs once and the done bit comes up from the
  // next update on.
  gmBossWork(o)->update = z3kPlain;
}
void z3kHold(GM_OBJ_WORK* o) {
  z3kLook(o, 0);
  if (o->model) o->model->drawParam = (gmBossWork(o)->stateBits & kGmBossPartFlashing) ? kZ3kFlashParam : kZ3kPlainParam;
  if (--o->timer > 0.0f) return;
  // Clearing the effect bit is what ends the effect started by z3k7.
  z3kStatus(o) = (z3kStatus(o) & ~kZ3kEffectOn) | kGmBossPartDone;
}

void z3k0(GM_OBJ_WORK* o) {
  // Speed 0 freezes the motion, and the z3kDone hook leaves the angle alone.
  z3kMotion(o, 0, 0, 0, 0.0f);
  z3kStatus(o) &= ~kZ3kEffectOn;
  gmBossWork(o)->update = z3kDone;
}
void z3k1(GM_OBJ_WORK* o) {
  z3kMotion(o, 0, 1, 1);
  z3kStatus(o) &= ~kZ3kEffectOn;
  gmBossWork(o)->update = z3kPlain;
}
void z3k2(GM_OBJ_WORK* o) {
  z3kMotion(o, 0, 1, 1);
  z3kStatus(o) &= ~(kGmBossPartDone | kZ3kEffectOn);
  gmBossWork(o)->update = z3kToIdle;
}
void z3k3(GM_OBJ_WORK* o) {
  z3kMotion(o, 7, 0, 1);
  z3kStatus(o) &= ~(kGmBossPartDone | kZ3kEffectOn);
  gmBossWork(o)->update = z3kAfterMotion;
}
void z3k4(GM_OBJ_WORK* o) {
  z3kMotion(o, 1, 0, 1);
  z3kStatus(o) &= ~kZ3kEffectOn;
  // The only state whose hook follows the parent's angle.
  gmBossWork(o)->update = z3kParent;
}
void z3k5(GM_OBJ_WORK* o) {
  o->timer = 30.0f;
  z3kStatus(o) &= ~kZ3kEffectOn;
  gmBossWork(o)->update = z3kWait;
}
void z3k6(GM_OBJ_WORK* o) {
  z3kMotion(o, 3, 0, 1);
  z3kStatus(o) &= ~kZ3kEffectOn;
  gmBossWork(o)->update = z3kPlain;
}
void z3k7(GM_OBJ_WORK* o) {
  z3kMotion(o, 4, 1, 1);
  // The hold length comes from the cap's timing field, which must be set before the state is
  // entered.
  o->timer = float(z3kCap(o)->timing);
  z3kStatus(o) &= ~kGmBossPartDone;
  z3kEffect(o);
  gmBossWork(o)->update = z3kHold;
}
void z3kEffectState(GM_OBJ_WORK* o, uint32_t motion) {
  z3kMotion(o, motion, 1, 1);
  // The clearing lasts only until the next update, when z3kPlain raises the bit again; the effect
  // keeps running until a state clears its bit.
  z3kStatus(o) &= ~kGmBossPartDone;
  z3kEffect(o);
  gmBossWork(o)->update = z3kPlain;
}
void z3k8(GM_OBJ_WORK* o) { z3kEffectState(o, 5); }
void z3k9(GM_OBJ_WORK* o) {
  z3kEffectState(o, 6);
  gmBossSetLayerBlend(o);
}

// Indexed by state number; both tables and the 10 passed at creation must agree.
constexpr GM_OBJ_FUNC kZ3kEnter[10] = {z3k0, z3k1, z3k2, z3k3, z3k4, z3k5, z3k6, z3k7, z3k8, z3k9};
constexpr GM_OBJ_FUNC kZ3kLeave[10] = {gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop,
                                       gmObjNop, gmObjNop, gmObjNop, gmObjNop, gmObjNop};

void z3kDraw(GM_OBJ_WORK* o) {
  if (o->model && gmObjSys.camIndex >= 0) gmDrawSetCameraIdx(gmObjSys.camIndex, 0, o->model->drawParam);
  gmBossPartDraw(o);
}

}  // namespace

GM_OBJ_WORK* gmBossZone3CapCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_OBJ_WORK* o = gmBossZone3PartCreate(rec, x, y, sizeof(GM_BOSS_ZONE3_CAP_WORK), kZ3kPriority, 0x400100, 0);
  if (!o) return nullptr;
  GM_BOSS_ZONE3_CAP_WORK* c = z3kCap(o);
  gmBossPartInit(gmZoneBossPartUpdateCb, z3kDraw, o, gmBossPartDestroyCb);
  const int32_t nodes[1] = {3};
  gmBossPartAddNodeTable(o, &c->nodeEntry, nodes, 1);
  // Node 3 is registered a second time as an override, the entry z3kLook writes its rotation to.
  gmBossPartInitNodeTable(o, &c->overrideEntry, nodes, 1);
  c->boss.states = GM_BOSS_PART_STATES{kZ3kEnter, kZ3kLeave, 10, 0};
  return o;
}
