/*
 * Makes, runs and draws one composite object: a machine model, eight unit models and a figure that
 * are all posed from the machine's own skeleton. Creation copies the part models, attaches the
 * thruster effects and registers the result in gMetalLive, which the find and get calls read. Each
 * main step runs the current state, then the sway, the unit states and the tint. The draw then
 * poses the machine, whose node hook refills the shared matrix array, and places the parts from
 * it. Motion ends come back from the draw as flags, which the next main step or state can test.
 */
#include "game/gimmicks/sky/gmGmkMetal.h"

#include <algorithm>
#include <cstring>

#include "framework/gsTask.h"
#include "framework/kyMatrixStack.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmModelNode.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmStageEnv.h"
#include "graphics/qxMath.h"
#include "graphics/qxModelFormat.h"
#include "graphics/qxMotion.h"

namespace {

// Set as the last step of creation and forgotten in metalDestroy, so lookups find neither a
// half-built machine nor a released one.
GM_GMK_ONE<GM_GMK_METAL> gMetalLive;

// The resting tint of the machine when no damage flash runs.
constexpr float kMetalTint[3] = {0.56f, 0.71f, 1.0f};
constexpr float kMetalTintRest = 0.35f;
constexpr float kMetalTintRange = 10000.0f;
// A model flag the machine's model carries; a machine spawned with record
// flag 0x1 (as gmGmkMetalGet spawns it) drops the outline pass.
constexpr uint32_t kMetalModelFlag = 0x800000;
// The thrusters' zone effect and its turn.
constexpr int32_t kMetalThrusterEffect = 13;
constexpr uint16_t kMetalThrusterTurn = 0xC000;
// Draw flags of the carried units and the figure: placed by their own
// rotation (post matrix) without the facing turn; the figure's motion loops.
constexpr uint32_t kMetalPartDraw = kGmDispPostMatrix | kGmDispNoFacing;
// Flags the parts take from the machine at each draw; the hidden bit makes them vanish with it.
constexpr uint32_t kMetalFromMachine = kGmDispRenderState | kGmDispHidden;
constexpr int32_t kMetalFigureMotions = 384;

// An object stands still only if its pause level is at or below the current one: with pauseCur 0,
// level 0 freezes and level 1 runs on.
bool metalPaused(const GM_OBJ_WORK* o) {
  return (gmObjSys.sysFlags & kGmSysPaused) && !(o->flags & kGmObjNoPause) && o->pauseLevel <= gmObjSys.pauseCur;
}

// The figure and the units are models besides the object's own, so their animations are released
// here, before the work itself goes.
void metalDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_METAL* w = gmGmkWork<GM_GMK_METAL>(o);
    gmModelReleaseAnims(&w->figure);
    for (GM_METAL_UNIT& u : w->unit) gmModelReleaseAnims(&u.model);
    gMetalLive.forget(o);
  }
  gmStageObjRelease(head);
}

// A set entry that is neither built nor building is not copied; callers notice by finding both
// modelObj and buildSource empty.
void metalCopyModel(const GM_MODEL* set, int32_t count, int32_t n, GM_MODEL* dst) {
  if (!set || n >= count || !(set[n].flags & (kGmModelBuilt | kGmModelBuilding))) return;
  gmModelCopy(&set[n], dst);
}

// The ended flag is dropped first, or a test before the next draw would see the previous motion's
// end. A blend of 0 cuts to frame 0 and cancels any blend still under way.
void metalBlend(GM_MODEL* m, uint32_t* flags, int32_t motion, float blend) {
  if (!m->motion) return;
  *flags &= ~kGmDispEnded;
  if (blend > 0.0f) {
    gmModelBlendMotion(m, uint32_t(motion));
    m->blendStep = blend;
  } else {
    m->motionId[0] = uint32_t(motion);
    m->motionFrame[0] = 0.0f;
    m->blend = 0.0f;
    m->flags &= ~kGmModelBlending;
    gmModelNoteMotion(m, uint32_t(motion));
    kyMotionSet(m->motion, 0, motion);
  }
}

// The draw works on a local flag word and reports the motion's end in it; only that bit is written
// back to the part's own flags, so inherited bits such as hidden do not stick.
void metalDrawPart(GM_OBJ_WORK* o, GM_MODEL* m, uint32_t* own, const QX_MATRIX& node, uint32_t flags) {
  if (!m->modelObj || !gmModelPoll(m)) return;
  const GM_VEC3 at{node.m[12], -node.m[13], node.m[14]};
  m->postMatrix = gmGmkMatrixRotation(node);
  if (metalPaused(o)) flags |= kGmDispFrozen;
  flags |= (o->dispFlags & kMetalFromMachine) | (*own & kGmDispLoop);
  gmModelDraw(&at, m, nullptr, nullptr, &flags);
  *own = (*own & ~kGmDispEnded) | (flags & kGmDispEnded);
}

}  // namespace

// ---- resources ----

void gmGmkMetalBuild() {
  gmModelSetRegisterSlot(kGmGmkMetalModelSlot, 3);
  gmModelSetRegisterSlot(kGmGmkMetalFigureSlot, 12, 0, 12);
}

void gmGmkMetalRelease() {
  gmModelSetReleaseSlot(kGmGmkMetalModelSlot);
  gmModelSetReleaseSlot(kGmGmkMetalFigureSlot);
}

// ---- the machine ----

GM_GMK_METAL* gmGmkMetalFind() { return gMetalLive.get(); }

GM_GMK_METAL* gmGmkMetalGet() {
  if (GM_GMK_METAL* w = gMetalLive.get()) return w;
  const uint8_t param[4] = {};
  GM_OBJ_WORK* o = gmEvtSpawnObj(kGmGmkMetalType, 0.0f, 0.0f, 1, param, 0);
  // The spawned object counts only if its creation got as far as registering it.
  return o && o == gmGmkObj(gMetalLive.get()) ? gMetalLive.get() : nullptr;
}

GM_OBJ_WORK* gmGmkMetalCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_CREATE c;
  c.objSet = kGmObjNoCull;
  c.dispSet = kGmDispRenderState;
  GM_GMK_METAL* w = gmGmkCreate<GM_GMK_METAL>(rec, x, y, c);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = metalDestroy;
  int32_t count = 0;
  const GM_MODEL* set = gmModelSetKept(kGmGmkMetalModelSlot, &count);
  if (GM_MODEL* m = gmGmkAttachModel(o, &w->model, set, count, kGmGmkMetalModelMachine, -1)) {
    m->flags |= kMetalModelFlag;
    if (rec && (rec->flags & 0x1)) m->flags &= ~kGmModelOutlinePass;
    gmGmkBindSlotMotions(m, kGmGmkMetalMotionSlot);
    gmGmkBindSlotMatAnims(m, kGmGmkMetalMatSlot);
    gmGmkSelectMatAnim(m, 0);
    m->preDrawCb = gmGmkMetalNodeMatrices;
    m->preDrawArg = w;
  }
  // Identity until the first draw fills them, because the thruster effects made below already read
  // their node positions.
  for (QX_MATRIX& n : w->node) qxMatrixIdentity(&n);
  w->flashRest = kMetalTintRest;
  w->hitPoints = kGmMetalHitPoints;
  w->motion = -1;
  o->main2 = gmGmkMetalMain;
  o->draw = gmGmkMetalDraw;
  gmGmkMetalReset(w);
  for (int32_t i = 0; i < kGmMetalUnits; ++i) {
    GM_METAL_UNIT& u = w->unit[i];
    u.node = kGmMetalMatUnit + i;
    metalCopyModel(set, count, kGmGmkMetalModelUnit, &u.model);
    // A unit without a model is skipped, not fatal: its motion and draw calls test for the model
    // themselves.
    if (!u.model.modelObj && !u.model.buildSource) continue;
    gmGmkBindSlotMotions(&u.model, kGmGmkMetalMotionSlot);
    gmGmkBindSlotMatAnims(&u.model, kGmGmkMetalMatSlot);
    gmGmkSelectMatAnim(&u.model, 1);
    gmGmkMetalUnitMotion(w, i, kGmMetalUnitMotionRest);
    // The units start with the machine's motion speed and texture frame so that they run in step
    // with it.
    if (o->model) {
      u.model.motionSpeed[0] = o->model->motionSpeed[0];
      u.model.texAnimFrame = o->model->texAnimFrame;
    }
  }
  int32_t figures = 0;
  const GM_MODEL* figureSet = gmModelSetKept(kGmGmkMetalFigureSlot, &figures);
  w->figureMotion = -1;
  metalCopyModel(figureSet, figures, 0, &w->figure);
  if (w->figure.modelObj || w->figure.buildSource) {
    gmEnvApplyClass(kGmEnvOther, &w->figure, o, 1);
    // The figure's motions are a player-sized bank (its motions reach 92):
    // the players' table capacity, not the gimmicks' 64.
    if (GM_RES_SLOT* slot = gmResSlot(kGmGmkMetalFigureMotionSlot); slot && slot->data)
      gmModelLoadMotionSized(nullptr, &w->figure, 0, 0, slot, nullptr, 0, kMetalFigureMotions, 16);
    gmGmkMetalFigureMotion(w, kGmMetalFigureRest, 0.0f);
  }
  for (int32_t i = 0; i < kGmMetalThrusters; ++i) {
    GM_EFF_WORK* e = gmGmkMetalNodeEffect(w, kMetalThrusterEffect, kGmMetalMatThruster + i);
    if (!e) continue;
    e->inst.angle[0] = e->inst.angle[1] = 0;
    e->inst.angle[2] = kMetalThrusterTurn;
    w->thruster[i] = gmObjHandle(&e->obj);
  }
  gmGmkMetalThrusterScale(w, kGmMetalThrusterRest);
  gMetalLive.set(w);
  return o;
}

void gmGmkMetalMain(GM_OBJ_WORK* o) {
  GM_GMK_METAL* w = gmGmkWork<GM_GMK_METAL>(o);
  // The state runs before the sway, so a sway it starts takes effect in the same frame, and while
  // one runs its speed replaces whatever the state wrote.
  if (w->state) w->state(w);
  gmGmkMetalSwayStep(w);
  for (int32_t i = 0; i < kGmMetalUnits; ++i)
    if (w->unit[i].state) w->unit[i].state(w, i);
  // The idle motion is left out of the test, otherwise each end it reports would cut it back to
  // its first frame.
  if ((w->figureFlags & kGmDispEnded) && w->figureMotion != kGmMetalFigureIdle)
    gmGmkMetalFigureMotion(w, kGmMetalFigureIdle, 0.0f);
  if (gmObjFlashUpdate(&w->flash, o)) gmObjSetFlashColor(kMetalTint, o, w->flashRest, 0.0f, kMetalTintRange);
  if (!o->model) return;
  const GM_MODEL& src = *o->model;
  // The flash acts on the machine's model alone, so its colour and range are copied to every part
  // after the update to keep them all in one tint.
  auto copy = [&src](GM_MODEL& m) {
    m.flashOn = src.flashOn;
    std::memcpy(m.flashColor, src.flashColor, sizeof m.flashColor);
    m.flashNear = src.flashNear;
    m.flashFar = src.flashFar;
  };
  for (GM_METAL_UNIT& u : w->unit) copy(u.model);
  copy(w->figure);
}

void gmGmkMetalDraw(GM_OBJ_WORK* o) {
  GM_GMK_METAL* w = gmGmkWork<GM_GMK_METAL>(o);
  // Must come before the parts: this draw runs the node hook, and parts drawn earlier would sit on
  // the previous pose.
  gmObjDraw(o);
  for (GM_METAL_UNIT& u : w->unit) metalDrawPart(o, &u.model, &u.dispFlags, w->node[u.node], kMetalPartDraw);
  metalDrawPart(o, &w->figure, &w->figureFlags, w->node[kGmMetalMatFigure], kMetalPartDraw | kGmDispLoop);
}

// Hit points, the current motion and the thruster scale are left as they are; the thrusters
// disappear because their draw copies the hidden flag.
void gmGmkMetalReset(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->moveFlags |= kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags |= kGmDispHidden;
  o->speed = o->accel = GM_VEC3{};
  w->sway = GM_METAL_SWAY{};
  w->phase = kGmMetalHidden;
  w->state = nullptr;
  for (GM_OBJ_HANDLE& h : w->escort) {
    // A living escort is marked for removal and cut from its parent; the handle is cleared even if
    // the escort is already gone.
    if (GM_OBJ_WORK* e = gmObjGet(h)) {
      e->flags |= kGmObjKillNext;
      e->parent = {};
    }
    h = {};
  }
}

// Does not clear the hidden flag or stop a sway; a sway still running overwrites this speed at its
// next step.
void gmGmkMetalIdle(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->phase = kGmMetalIdle;
  gmGmkMetalSetMotion(w, kGmMetalMotionIdle, kGmMetalBlend, 1.0f, true);
  w->state = nullptr;
  o->speed = GM_VEC3{1.0f, 0.0f, 0.0f};
  gmGmkMetalThrusterScale(w, kGmMetalThrusterRest);
}

// ---- sway ----

void gmGmkMetalSwaySet(GM_GMK_METAL* w, uint16_t a, uint16_t b, int32_t n, float ampX, float ampY, int32_t tilt) {
  GM_METAL_SWAY& s = w->sway;
  s.start = a;
  // The difference wraps to 16 bits, so the sway always turns upward from a: a = 0xC000 and b =
  // 0x4000 give 0x8000, half a turn. Equal angles give no movement.
  s.span = int32_t(b) - int32_t(a);
  s.step = 0;
  // A count of 0 or less goes straight to the closing branch on the first step.
  s.steps = std::max(n, 0);
  s.ampX = ampX;
  s.ampY = ampY;
  s.tilt = tilt;
  s.on = 1;
}

// Each frame's speed is the sine's change over one step, so the steps add up to the whole move.
// With a = 0, b = 0x4000, n = 4 and ampX = 10, the first frame gives 10 x 0.383 + 1 = 4.83, and
// all four cover 10 + 4 units.
void gmGmkMetalSwayStep(GM_GMK_METAL* w) {
  GM_METAL_SWAY& s = w->sway;
  if (!s.on) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (s.step < s.steps) {
    const float n = float(s.steps);
    // Both angles are worked out from the start, not accumulated, so one step's end is exactly the
    // next one's beginning and rounding does not build up.
    const QX_ANGLE m = QX_ANGLE(int32_t(s.start) + int32_t(float(s.step) * float(s.span) / n));
    const QX_ANGLE u = QX_ANGLE(int32_t(s.start) + int32_t(float(s.step + 1) * float(s.span) / n));
    const float d = qxSinAngle(u) - qxSinAngle(m);
    o->speed.x = s.ampX * d + 1.0f;
    o->speed.y = s.ampY * d;
    if (s.tilt) {
      // 63488 is kGmMetalRestTilt (0xF800). An extra speed of 2 gives 62976 (0xF600) and a
      // thruster scale of 0.875.
      o->angle[0] = uint16_t(int32_t(63488.0f - (o->speed.x - 1.0f) * 256.0f));
      gmGmkMetalThrusterScale(w, (o->speed.x - 1.0f) * 0.0625f + kGmMetalThrusterRest);
    }
  } else {
    // Reached one call after the last of the n steps; without it the machine would keep the final
    // step's speed.
    o->speed.x = 1.0f;
    o->speed.y = 0.0f;
    if (s.tilt) o->angle[0] = kGmMetalRestTilt;
    s.on = 0;
  }
  ++s.step;
}

// ---- motions ----

void gmGmkMetalSetMotion(GM_GMK_METAL* w, int32_t motion, float blend, float speed, bool loop) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->motion = motion;
  // Clearing the ended flag keeps gmGmkMetalMotionEnded from answering for the previous motion
  // before the next draw.
  o->dispFlags &= ~(kGmDispLoop | kGmDispEnded);
  if (loop) o->dispFlags |= kGmDispLoop;
  GM_MODEL* m = o->model;
  if (!m || !m->motion) return;
  gmModelBlendMotion(m, uint32_t(motion));
  m->blendStep = blend;
  m->motionSpeed[0] = speed;
}

int32_t gmGmkMetalMotionEnded(const GM_GMK_METAL* w) {
  const GM_OBJ_WORK* o = &w->so.obj;
  // Answers 1 without motions, so a state waiting for the end cannot hang.
  if (!o->model || !o->model->motion) return 1;
  return (o->dispFlags & kGmDispEnded) ? 1 : 0;
}

float gmGmkMetalMotionLength(const GM_GMK_METAL* w, int32_t motion) {
  const GM_MODEL* m = w->so.obj.model;
  if (!m || !m->motion || motion < 0 || !kyMotionRecord(m->motion, motion)) return 0.0f;
  return kyMotionLastFrame(m->motion, motion) - kyMotionFirstFrame(m->motion, motion);
}

void gmGmkMetalFigureMotion(GM_GMK_METAL* w, int32_t motion, float blend) {
  w->figureMotion = motion;
  metalBlend(&w->figure, &w->figureFlags, motion, blend);
}

void gmGmkMetalUnitMotion(GM_GMK_METAL* w, int32_t i, int32_t motion) {
  if (i < 0 || i >= kGmMetalUnits) return;
  GM_METAL_UNIT& u = w->unit[i];
  // Without the loop flag the motion runs to its end once, which is what gmGmkMetalUnitMotionEnded
  // waits for.
  u.dispFlags &= ~kGmDispLoop;
  metalBlend(&u.model, &u.dispFlags, motion, 0.0f);
}

int32_t gmGmkMetalUnitMotionEnded(const GM_GMK_METAL* w, int32_t i) {
  if (i < 0 || i >= kGmMetalUnits) return 1;
  const GM_METAL_UNIT& u = w->unit[i];
  if (!u.model.motion) return 1;
  return (u.dispFlags & kGmDispEnded) ? 1 : 0;
}

void gmGmkMetalThrusterScale(GM_GMK_METAL* w, float scale) {
  for (GM_OBJ_HANDLE h : w->thruster)
    if (GM_OBJ_WORK* e = gmObjGet(h)) e->scale = GM_VEC3{scale, scale, scale};
}

// ---- node matrices and effects on them ----

void gmGmkMetalNodeMatrices(KY_MOTION* motion, QX_OBJECT* object, void* arg) {
  auto* w = static_cast<GM_GMK_METAL*>(arg);
  // The array follows the order of kGmMetalNodes, not the model's: node[15], where unit 0 sits,
  // comes from model node 41.
  if (!w || !object) return;
  // A model without the node keeps the last matrix.
  for (int32_t i = 0; i < kGmMetalNodeCount; ++i) gmModelNodePosed(&w->node[i], motion, object, kGmMetalNodes[i]);
  w->nodesKept = 1;
}

GM_VEC3 gmGmkMetalNodePos(const GM_GMK_METAL* w, int32_t i) {
  // An index out of range falls back to the machine's own position.
  if (i < 0 || i >= kGmMetalNodeCount) return w->so.obj.pos;
  const QX_MATRIX& m = w->node[i];
  return GM_VEC3{m.m[12], -m.m[13], m.m[14]};
}

void gmGmkMetalEffFollow(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* machine = gmObjGet(eff->parent);
  GM_GMK_METAL* w = gmGmkMetalFind();
  // An effect whose parent is not the live machine is drawn where it last was. A bad node index
  // also leaves it in place, but it still hides with the machine.
  if (w && machine == gmGmkObj(w)) {
    const int32_t i = eff->word[1].i;
    if (i >= 0 && i < kGmMetalNodeCount) {
      auto* e = reinterpret_cast<GM_EFF_WORK*>(eff);
      const QX_MATRIX r = gmGmkMatrixRotation(w->node[i]);
      gmEffSetFromMatrix(e, 1, &r, nullptr);
      eff->pos = gmGmkMetalNodePos(w, i);
    }
    eff->dispFlags = (eff->dispFlags & ~kGmDispHidden) | (machine->dispFlags & kGmDispHidden);
  }
  gmObjDraw(eff);
}

GM_EFF_WORK* gmGmkMetalNodeEffect(GM_GMK_METAL* w, int32_t column, int32_t node) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_EFF_WORK* e = gmEffSpawnZone(column, o, kGmGmkMetalZoneRow);
  if (!e) return nullptr;
  // The effect's draw places it on the node, so the ordinary following of the parent is switched
  // off to keep the two from competing.
  e->obj.flags &= ~kGmObjFollowParent;
  e->obj.word[1].i = node;
  e->obj.draw = gmGmkMetalEffFollow;
  e->obj.pos = gmGmkMetalNodePos(w, node);
  return e;
}
