/*
 * Spawns the visual effects that go with a player's movement, power-ups and co-op actions, and
 * runs their per-frame callbacks. A spawn function picks an effect number from the player's kind,
 * form, stage and water state; install() then sets callback, offset, depth and slot; the callback
 * usually looks its owner up again and keeps, replaces or ends the effect. Effects that must be
 * found or replaced later sit in the player's effSlot handles, which slotDestroy clears. The
 * object's word[0..2] carry data whose meaning differs per effect family, so spawner and callback
 * must agree. Simple effects share the kPlain table and one watcher.
 */
#include "game/player/draw/gmPlyEffObj.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyEffect.h"
#include "framework/kyRand.h"
#include "framework/kyStreak.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmResTable.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmStageHooks.h"
#include "game/player/draw/gmPlyDraw.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plCallLog.h"

namespace {

// The object kind that marks a player. It is tested before an object is cast to GM_PLY_WORK,
// because the cast is only valid for that kind.
constexpr uint16_t kPlyObjKind = 1;
// These bits belong to different words: the kSt one is tested in status, the kEx ones in extra,
// and kCheckHoming in the checkMask of the current state's attribute row. Mixing them up compiles
// but tests something unrelated.
constexpr uint32_t kStHomingRun = 0x80;
constexpr uint32_t kExInvHidden = 0x4;
constexpr uint32_t kExBarrierHidden = 0x2;
constexpr uint32_t kExNoHoming = 0x20000;
constexpr uint32_t kExSnow = 0x100000;
constexpr uint32_t kCheckHoming = 0x10;
// A bit of the effect object's dispFlags; turnBy() uses it to choose the axis it turns about.
constexpr uint32_t kEffDispWorld = 0x400000;

// A range of states or motions, inclusive at both ends; a single value is written twice, as in
// {53, 53}.
struct Span {
  int16_t lo, hi;
};

// True when v lies in at least one span, so order and overlap of the spans do not matter. With
// {{16, 17}, {31, 33}}, 17 and 31 pass and 18 fails.
bool inSpans(int32_t v, std::initializer_list<Span> spans) {
  for (const Span& s : spans)
    if (v >= s.lo && v <= s.hi) return true;
  return false;
}

// The player an effect belongs to is its parent when that parent is still alive and is a player;
// otherwise the player in slot 0 stands in. Callers test the result for null, since that slot may
// be empty too.
GM_PLY_WORK* ownerOf(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* par = gmObjGet(eff->parent);
  if (par && par->kind == kPlyObjKind) return gmPlyWork(par);
  return gmPlyOfSlot(0);
}

bool super(const GM_PLY_WORK* p) { return (p->status & kGmPlyStSuper) != 0; }
bool ridingA(const GM_PLY_WORK* p) { return (p->status & kGmPlyStRidingA) != 0; }
bool specialMode() { return (gmGameFlags & kGmGfSpecial) != 0; }
// The special stage's own movement: its mode while the lead is not exempt.
bool specialMove() {
  // A missing lead counts as not exempt, so the flag in gmGameFlags alone then decides.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  return specialMode() && !(lead && (lead->status & kGmPlyStSpecialOff));
}
// Both halves are needed: the snow bit of extra has no effect here outside stage kind 2.
bool snowCase(const GM_PLY_WORK* p) { return gmPlyStageKind() == 2 && (p->extra & kExSnow); }
bool stateMotion(const GM_PLY_WORK* p, std::initializer_list<Span> states, int32_t motion) {
  return p->motion == motion && inSpans(p->state, states);
}

// Spawns from the zone table with the stage kind as its row. A stage without a kind (-1) gives
// null, so callers must be ready for no effect at all.
GM_EFF_WORK* spawnZone(int32_t column, GM_OBJ_WORK* parent) {
  const int32_t kind = gmPlyStageKind();
  return kind < 0 ? nullptr : gmEffSpawnZone(column, parent, kind);
}

// The common set-up: pause level 2 for the two players, the instance
// offset, a parent-offset depth when given, and the slot.
void install(GM_EFF_WORK* e, GM_PLY_WORK* p, GM_OBJ_FUNC main2, const float* off, float depth, int slot) {
  // A null callback leaves the one the spawn gave the effect, which is how effects without a rule
  // of their own are installed.
  if (main2) e->obj.main2 = main2;
  if (p->slot <= 1) e->obj.pauseLevel = 2;
  // Null keeps the offset of the effect's own row, while an explicit {0, 0, 0} replaces it. The
  // two are not interchangeable.
  if (off) gmEffSetOffset(e, off[0], off[1], off[2]);
  // Zero means "leave the depth alone", so a depth of exactly 0 cannot be set through here.
  if (depth != 0.0f) e->obj.parentOffset.z = depth;
  // The handle replaces whatever the slot held without ending that older effect. Spawners either
  // check the slot first or rely on the older callback noticing that it has lost the slot.
  if (slot >= 0) p->effSlot[slot] = gmObjHandle(&e->obj);
}

// The effect ends: its emitters stop and it fades out following its parent.
void fadeOut(GM_OBJ_WORK* o) {
  // Swapping main2 means the effect's rule is not evaluated again, so a fade cannot be taken back.
  // The owner's slot is not cleared here: it goes on naming the fading effect until that is
  // destroyed, and a caller that wants to refill a guarded slot at once must empty it itself.
  if (o->effect && o->effect->effect) kyEffectStop(o->effect->effect);
  o->main2 = gmEffFollowParent;
}

// One frame of an effect whose rule holds: the owner's angles, and the end
// once its own motion has ended.
void keep(GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
  // Only the z angle and the move angle are taken over. Angles about x and y set by a spawner or a
  // draw callback stay as they are, which the burner's quarter turn depends on.
  o->angle[2] = p->obj.angle[2];
  o->moveAngle = p->obj.moveAngle;
  if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
}

// The destroy the slot effects share: clears the owner's slot that still
// names the effect, then the object's own release (its cue player included).
void slotDestroy(GS_TASK_HEAD* head) {
  // The task's extra pointer is the effect object. Its parent and handle are read before
  // gmObjDestroy releases it, so the order of the two halves matters.
  auto* o = static_cast<GM_OBJ_WORK*>(head->extra);
  if (o) {
    if (GM_PLY_WORK* p = ownerOf(o)) {
      // Comparing handles rather than emptying a fixed slot means a replacement that has already
      // taken the slot is left in it when the older effect is destroyed later.
      for (GM_OBJ_HANDLE& h : p->effSlot)
        if (h == o->handle) h = GM_OBJ_HANDLE{};
    }
  }
  gmObjDestroy(head);
}

// Called by spawners whose effect takes an effSlot entry; it exchanges the task's destroy for the
// one that clears that entry.
void asSlotEffect(GM_EFF_WORK* e) { e->obj.task->destroy = slotDestroy; }

// The spawn id, as stored in word[1] by the ball, trail, dash ring and barrier spawners. Other
// effects use the same word differently: footsteps keep a water flag there and the burner a frame
// count.
int32_t effId(const GM_OBJ_WORK* o) { return o->word[1].i; }

// The barrier, the super aura and the burner share their owner's view: while
// the owner is drawn with its fixed camera they take that camera and layer
// and stand at the point carried through the owner's node matrix (y
// negated); otherwise the current camera on the default layer.
void fixedCameraPlace(GM_OBJ_WORK* o, const GM_PLY_WORK* p, const QX_VECTOR& point) {
  // The cast relies on the GM_OBJ_WORK being at the start of GM_EFF_WORK; the same holds for the
  // other casts from object to effect here.
  auto* e = reinterpret_cast<GM_EFF_WORK*>(o);
  if (p->status & kGmPlyStFixedCamera) {
    e->inst.camIndex = kGmPlyFixedCamera;
    e->inst.drawKey = kGmPlyFixedLayer;
    QX_VECTOR w;
    qxVecTransform(&w, &p->nodeMatrix, &point);
    // Object y grows downward (a larger y is deeper under water) while the matrix has y upward,
    // hence the changed sign.
    o->pos = GM_VEC3{w.x, -w.y, w.z};
  } else {
    // Camera and layer are written in both branches on each draw, so the effect returns to the
    // current camera as soon as the owner leaves the fixed one.
    e->inst.camIndex = gmObjSys.camIndex;
    e->inst.drawKey = 0;
  }
}

// The point of the barrier and the aura below the node.
constexpr QX_VECTOR kFixedPoint = {0.0f, 16.0f, 0.0f};

// Without an owner the placement is skipped and the effect is still drawn where it stands.
void fixedCameraDraw(GM_OBJ_WORK* o) {
  if (const GM_PLY_WORK* p = ownerOf(o)) fixedCameraPlace(o, p, kFixedPoint);
  gmObjDraw(o);
}

// --- jump ball ---------------------------------------------------------------

int32_t jumpBallId(const GM_PLY_WORK* p) {
  // Order decides: kinds 1 and 2 have their own ball whatever their form, and for the rest the
  // super ball wins over the co-op hold. jumpBallMain later compares the stored id with 84 to
  // notice a lost super form.
  if (p->kind == 1) return 119;
  if (p->kind == 2) return 109;
  if (super(p)) return 84;
  if (p->mode & kGmPlyMdCoopHold) return 137;
  return 73;
}

void jumpBallOffset(GM_EFF_WORK* e, const GM_PLY_WORK* p) {
  // The first case covers the whole special mode, exempt lead or not, unlike specialMove(). Kind 1
  // outside that case gets no call and keeps the offset it has.
  if (ridingA(p) || p->motion == 26 || specialMode()) {
    gmEffSetOffset(e, 0, 1, 0);
  } else if (p->kind != 1) {
    gmEffSetOffset(e, 0, -5, 0);
  }
}

// The pair of state 174 and motion 39 passes before anything else. While riding, the state alone
// decides; otherwise state and motion must both be in their lists, so state 16 with motion 20 ends
// the ball.
bool jumpBallLives(const GM_PLY_WORK* p) {
  if (p->state == 174 && p->motion == 39) return true;
  if (ridingA(p)) return inSpans(p->state, {{0, 1}, {16, 17}, {19, 19}, {21, 21}, {117, 119}, {121, 122}, {138, 138}});
  const bool states = inSpans(p->state, {{16, 17}, {31, 33}, {46, 46}, {52, 52}, {54, 55}, {73, 73}, {77, 82},
                                         {84, 86}, {88, 93}, {95, 97}, {114, 114}, {117, 119}, {121, 122},
                                         {138, 138}, {145, 145}, {147, 147}, {201, 201}});
  return states && inSpans(p->motion, {{26, 27}, {39, 39}, {67, 67}, {133, 133}});
}

float motionFrame(const GM_PLY_WORK* p) { return p->obj.model ? p->obj.model->motionFrame[0] : 0.0f; }

// Checks the rule first, then sets the effect time, then looks for a lost super form, so a
// replacement inherits this frame's time. The time is the owner's motion frame modulo 20: frame
// 47.5 gives 7.5.
void jumpBallMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !jumpBallLives(p)) {
    fadeOut(o);
    return;
  }
  // The ball's effect time follows the owner's motion frame.
  o->word[2].f = std::fmod(motionFrame(p), 20.0f);
  if (effId(o) == 84 && !super(p)) {
    const float time = o->word[2].f;
    o->flags |= kGmObjKill;
    // The slot must be empty before the attach call, which returns null while the slot still
    // resolves to a live effect. The time is then carried over so that the normal ball continues
    // where the super one stopped.
    p->effSlot[kGmPlyEffJumpBall] = GM_OBJ_HANDLE{};
    if (GM_EFF_WORK* n = gmPlyAttachJumpBall(p)) n->obj.word[2].f = time;
    return;
  }
  keep(o, p);
}

// --- spin ball and trail -----------------------------------------------------

int32_t ballId(const GM_PLY_WORK* p, int32_t type) {
  // Type 2 is the co-op ball and ignores kind and form. Of the remaining types, 1 uses the second
  // row and any other value the first: a super player of kind 0 gets 86 for type 1 and 84 for type
  // 0.
  if (type == 2) return 139;
  static const int32_t ids[2][4] = {{119, 109, 84, 73}, {121, 111, 86, 77}};
  const int32_t* row = ids[type == 1 ? 1 : 0];
  if (p->kind == 1) return row[0];
  if (p->kind == 2) return row[1];
  return super(p) ? row[2] : row[3];
}

bool spinBallLives(const GM_PLY_WORK* p) {
  // While the special stage's own movement is on, the ball lives whatever the player's state or
  // motion is.
  if (specialMove()) return true;
  if ((p->state == 171 || p->state == 174) && p->motion == 27) return true;
  return inSpans(p->state, {{10, 10}, {53, 53}, {56, 56}, {85, 85}, {96, 96}, {106, 106}, {109, 109}, {116, 117},
                            {120, 120}, {123, 125}, {129, 129}});
}

bool spinTrailLives(const GM_PLY_WORK* p) {
  // The trail's list is not the ball's. In state 54 the trail lives on and the ball ends, while
  // states 120 and 123 to 125 keep the ball but not the trail. Change the two lists separately.
  if (specialMove()) return true;
  if ((p->state == 171 || p->state == 174) && p->motion == 27) return true;
  if (p->kind == 0 && stateMotion(p, {{78, 82}, {89, 93}}, 39)) return true;
  return inSpans(p->state, {{10, 10}, {53, 56}, {85, 85}, {96, 96}, {106, 106}, {109, 109}, {116, 117}});
}

// Without a model the speed reads as 1, so an effect timed by it runs at its normal rate instead
// of stopping.
float motionSpeed(const GM_PLY_WORK* p) { return p->obj.model ? p->obj.model->motionSpeed[0] : 1.0f; }

// A super ball or trail whose owner left the super form gives way to the
// normal one.
bool replacedAfterSuper(GM_OBJ_WORK* o, GM_PLY_WORK* p, int slot) {
  // Ids 84 and 86 are the super balls and 85 the super trail. A true result means o is marked for
  // removal and its successor was requested, so the caller must return without touching o further.
  const int32_t id = effId(o);
  if (super(p) || !(id == 84 || id == 86 || id == 85)) return false;
  o->flags |= kGmObjKill;
  // Emptied before the attach calls below, which refuse to start anything while the slot holds a
  // live effect.
  p->effSlot[slot] = GM_OBJ_HANDLE{};
  // The type is recovered from the old id, since it is not stored: 86 restarts as type 1 and 84 as
  // type 0, which for kind 0 gives 77 and 73.
  if (slot == kGmPlyEffSpinBall) gmPlyAttachSpinBall(p, id == 86 ? 1 : 0);
  else gmPlyAttachSpinTrail(p);
  return true;
}

void spinBallMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !spinBallLives(p)) {
    fadeOut(o);
    return;
  }
  if (replacedAfterSuper(o, p, kGmPlyEffSpinBall)) return;
  // Retimed on each run, so the ball speeds up and slows down together with the owner's motion.
  if (o->effect) o->effect->timeScale = motionSpeed(p);
  keep(o, p);
}

void spinTrailMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !spinTrailLives(p)) {
    fadeOut(o);
    return;
  }
  if (replacedAfterSuper(o, p, kGmPlyEffSpinTrail)) return;
  if (o->effect) {
    float rate = motionSpeed(p);
    // The held trail runs at half the motion speed, kept within 1 to 5: speed 1.2 gives 0.6 and is
    // raised to 1, speed 6 gives 3, and speed 14 gives 7 and is cut to 5.
    if (effId(o) == 138) rate = std::fmin(std::fmax(rate * 0.5f, 1.0f), 5.0f);
    o->effect->timeScale = rate;
  }
  keep(o, p);
}

// The balls of the co-op hold are drawn where the owner stands at draw time
// (keeping their depth), lifted by the ball's wobble: the held jump ball
// (137) also takes the owner's angles, the co-op spin ball (139) and the
// held spin trail (138) their hop.
void coopBallDraw(GM_OBJ_WORK* o) {
  if (GM_PLY_WORK* p = ownerOf(o)) {
    auto* e = reinterpret_cast<GM_EFF_WORK*>(o);
    const float wobble = p->coopValue[2];
    // parentOffset carries the depth of 16 given at the spawn, so the ball keeps its layer
    // although its position is rewritten here.
    o->pos = GM_VEC3{p->obj.pos.x + o->parentOffset.x, p->obj.pos.y + o->parentOffset.y,
                     p->obj.pos.z + o->parentOffset.z};
    switch (effId(o)) {
      case 137:
        for (int i = 0; i < 3; ++i) o->angle[i] = p->obj.angle[i];
        break;
      // The constants repeat the starting offsets of the attach functions (-1.5625 for the trail,
      // -9 for the type 2 ball), so change both places together. A wobble of 4.8 puts the trail at
      // -3.0625 and the spin ball at -13.8.
      case 138: gmEffSetOffset(e, 0, -1.5625f - wobble / 3.2f, 0); break;
      case 139: gmEffSetOffset(e, 0, -9.0f - wobble, 0); break;
      default: break;
    }
  }
  gmObjDraw(o);
}

// Decides which effects get coopBallDraw, and so must list the ids handled in that function's
// switch.
bool coopBall(int32_t id) { return id == 137 || id == 138 || id == 139; }

// --- footsteps ---------------------------------------------------------------

// Step kinds: walk, jog, run, with their motions.
constexpr int32_t kStepMotion[3] = {20, 21, 22};

// Motion 59 also counts as walking, so a walk step survives a change between motions 20 and 59.
bool stepMotionMatches(int32_t step, int32_t motion) {
  return motion == kStepMotion[step] || (step == 0 && motion == 59);
}

// Picks the step effect by deep water, then stage kind 1, then snow. A deep player in a stage kind
// other than 0, 1 and 8 falls through to the common steps.
GM_EFF_WORK* stepSpawn(GM_PLY_WORK* p, int32_t step) {
  const int32_t kind = gmPlyStageKind();
  if (gmPlyDeepUnderWater(p)) {
    static const int32_t deep[3][3] = {{32, 30, 31}, {36, 26, 33}, {31, 9, 30}};
    const int32_t row = kind == 0 ? 0 : kind == 1 ? 1 : kind == 8 ? 2 : -1;
    if (row >= 0) return spawnZone(deep[row][step], &p->obj);
  } else if (kind == 1) {
    // Walk, jog and run give columns 70, 69 and 71: the jog comes before the walk in this table,
    // so the step number cannot simply be added.
    return spawnZone(70 - (step == 1) + (step == 2), &p->obj);
  } else if (snowCase(p)) {
    return spawnZone(35 + step, &p->obj);
  }
  static const int32_t common[3] = {58, 33, 57};
  return gmEffSpawn(common[step], &p->obj);
}

void stepMain(GM_OBJ_WORK* o);

// The stage that pushes the player along: the run footstep stands far
// behind while the push runs (set once, at scale 1.0) and comes back when it
// ends. The third word remembers that the offset is set.
constexpr int16_t kPushStage = 47;

void stepPushOffset(GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
  auto* e = reinterpret_cast<GM_EFF_WORK*>(o);
  if (p->status & kGmPlyStPush) {
    // The offset and the scale are written once, on the first run with the push on; word[2] blocks
    // the repeats.
    if (o->word[2].i) return;
    e->inst.offset = GM_VEC3{-1472.0f, 0.0f, 0.0f};
    o->scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    o->word[2].i = 1;
  } else if (o->word[2].i) {
    e->inst.offset.x = 0.0f;
    o->word[2].i = 0;
  }
}

GM_EFF_WORK* stepStart(GM_PLY_WORK* p, int32_t step) {
  // A super player has only the walk step, and a riding player none.
  if (ridingA(p) || (step > 0 && super(p))) return nullptr;
  // No footsteps on the tornado's stages while the player rides it.
  if ((gmStageNo == 12 || gmStageNo == 15) && gmObjGet(p->obj.rideOn)) return nullptr;
  GM_EFF_WORK* e = stepSpawn(p, step);
  if (!e) return nullptr;
  asSlotEffect(e);
  static const float off[3] = {-8, 16, 0};
  // The slot is taken over without a check. The step that held it finds another effect there in
  // its next stepMain and fades by itself, so a change from walk to run needs no clean-up here.
  install(e, p, stepMain, off, 16.0f, kGmPlyEffFootstep);
  // word[0] is the step kind and word[1] the water case at the spawn; stepMain compares both with
  // the player's present condition.
  e->obj.word[0].i = step;
  e->obj.word[1].i = gmPlyDeepUnderWater(p) ? 1 : 0;
  return e;
}

void stepMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  const int32_t step = o->word[0].i;
  // Only the step named in the slot may stay, so at most one footstep per player persists while
  // replaced ones fade.
  const bool holds = p && gmPlyEffInSlot(p, kGmPlyEffFootstep) == reinterpret_cast<GM_EFF_WORK*>(o);
  if (!holds || !stepMotionMatches(step, p->motion) || p->state == 29) {
    fadeOut(o);
    return;
  }
  if ((gmPlyDeepUnderWater(p) ? 1 : 0) != o->word[1].i) {
    // The water case changed: the matching step takes over.
    fadeOut(o);
    // Emptied first because stepStart can decline, for example for a jog step once the player is
    // super; the slot then stays empty instead of naming the fading step.
    p->effSlot[kGmPlyEffFootstep] = GM_OBJ_HANDLE{};
    stepStart(p, step);
    return;
  }
  if (step == 2 && gmStageNo == kPushStage) stepPushOffset(o, p);
  keep(o, p);
}

// --- top run -----------------------------------------------------------------

void topRunMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->motion != 22) {
    fadeOut(o);
    return;
  }
  // word[0] holds the facing at the spawn, 1 for left. The left and right rows are separate
  // effects, so a turn needs a new spawn rather than a mirrored one.
  if ((gmPlyFacingLeft(p) ? 1 : 0) != o->word[0].i) {
    // A turn during the run: this one ends and one of the new facing starts.
    fadeOut(o);
    gmPlyEffTopRun(p);
    return;
  }
  // State 110 hides the effect instead of ending it, so it shows again if the state passes while
  // motion 22 goes on.
  if (p->state == 110) o->dispFlags |= kGmDispHidden;
  else o->dispFlags &= ~kGmDispHidden;
  keep(o, p);
}

// --- dash ring ---------------------------------------------------------------

constexpr float kDashRingTime = 15.0f;

void dashRingMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  // word[2] is the time left, counted down from kDashRingTime. It is a reference, so the decrement
  // is stored in the object at once.
  float& time = o->word[2].f;
  time = gmTimerDec(time);
  if (!p || !(p->motion == 28 || p->state == 48) || time <= 0.0f) {
    fadeOut(o);
    return;
  }
  if (effId(o) == 90 && !super(p)) {
    // The normal ring takes over the super ring's frame, scale and time.
    o->flags |= kGmObjKill;
    p->effSlot[kGmPlyEffDashRing] = GM_OBJ_HANDLE{};
    // The new ring starts with a full time and the scale of its spawn, so scale, remaining time
    // and model frame are copied from the old one. Without that the ring would visibly start over
    // when the super form ends in mid-dash.
    if (GM_EFF_WORK* n = gmPlyEffDashRing(p)) {
      n->obj.scale = o->scale;
      n->obj.word[2].f = time;
      if (o->model && n->obj.model) n->obj.model->motionFrame[0] = o->model->motionFrame[0];
    }
    return;
  }
  // The ring grows by 0.05 per run, which comes to 0.75 over 15 runs.
  o->scale.x += 0.05f;
  o->scale.y += 0.05f;
  o->scale.z += 0.05f;
  if (o->effect && o->effect->effect) {
    // Fades in proportion to the time left, with 256 as the full value: 15 gives 256 and 7.5 gives
    // 128. The minimum keeps a time above 15 from going past 256.
    o->effect->effect->fade = int32_t(std::fmin(time / kDashRingTime * 256.0f, 256.0f));
  }
  keep(o, p);
}

// --- the burner --------------------------------------------------------------

void burnerEnd(GM_OBJ_WORK* o) { o->flags |= kGmObjKillNext; }

// --- invincibility -----------------------------------------------------------

void sparkleMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->invincibleTimer == 0.0f) {
    fadeOut(o);
    return;
  }
  if (p->extra & kExInvHidden) o->dispFlags |= kGmDispHidden;
  else o->dispFlags &= ~kGmDispHidden;
  // 0x71c is 1820 of the 65536 units in a full turn, about 10 degrees per run, and the 16-bit sum
  // wraps by itself. This case returns before keep(), so it does not take the owner's angles and
  // must test the ended flag on its own.
  if (o->word[0].i == 45) {
    // The turning sparkle.
    if (o->effect) o->effect->angle[2] = uint16_t(o->effect->angle[2] + 0x71c);
    if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
    return;
  }
  keep(o, p);
}

void sparkleSpawn(GM_PLY_WORK* p, int32_t id) {
  GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
  if (!e) return;
  // Sparkles take no slot, so several can be alive at the same time; each ends by its own motion
  // or with the invincibility timer.
  install(e, p, sparkleMain, nullptr, 0.0f, -1);
  gmEffAddOffset(e, 0, 0, 16);
  e->obj.word[0].i = id;
}

// Runs on an undrawn holder object that only starts sparkles. word[0] and word[1] count runs
// separately, giving a 46 on each 15th run and a 45 on each 70th; when the timer reaches 0 the
// holder goes and the sparkles fade by their own check.
void invincibleMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->invincibleTimer == 0.0f) {
    o->flags |= kGmObjKill;
    return;
  }
  if (++o->word[0].i >= 15) {
    o->word[0].i = 0;
    sparkleSpawn(p, 46);
  }
  if (++o->word[1].i >= 70) {
    o->word[1].i = 0;
    sparkleSpawn(p, 45);
  }
}

// The glow that rides with item invincibility: a bare object of its own
// work size that ends with the owner's invincibility timer.
constexpr uint32_t kInvGlowSize = 544;

void invincibleGlowMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->invincibleTimer == 0.0f) o->flags |= kGmObjKill;
}

// --- spin dash release and the super sparkle ----------------------------------

constexpr float kDashReleaseFrames = 30.0f;
constexpr float kSparkleFrames = 20.0f;
constexpr int32_t kBurstSparkle = 3;

// Leaving the roll ends it at once; the end of its timer lets it fade.
void dashReleaseMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->state != 10) {
    o->flags |= kGmObjKill;
    return;
  }
  float& time = o->word[2].f;
  time = gmTimerDec(time);
  if (time <= 0.0f) {
    fadeOut(o);
    return;
  }
  keep(o, p);
}

// --- barrier -----------------------------------------------------------------

bool barrierHidden(const GM_PLY_WORK* p) {
  // The partner being in state 53 hides the barrier of whichever player owns it, not only the
  // partner's own.
  if (p->extra & kExBarrierHidden) return true;
  const GM_PLY_WORK* partner = gmPlyOfSlot(1);
  return partner && partner->state == 53;
}

// Below stage 28 the layers are drawn at the owner, lifted with the co-op
// ball's wobble (divided by the layer's scale value) turned by the gravity
// angle, at depth 15.
void barrierDraw(GM_OBJ_WORK* o) {
  if (const GM_PLY_WORK* p = ownerOf(o)) {
    float x = 0.0f;
    // word[0] is the layer's scale value, and 0 there means no lift, which also avoids a division
    // by zero. A wobble of 8 lifts layer 4 (scale 1) by 8 and layer 5 (scale 3.2) by 2.5, both as
    // negative y.
    float y = o->word[0].f != 0.0f ? -p->coopValue[2] / o->word[0].f : 0.0f;
    gmRotate2D(&x, &y, p->obj.moveAngle);
    o->pos = GM_VEC3{p->obj.pos.x + x, p->obj.pos.y + y, p->obj.pos.z + 15.0f};
    // Comes after the position above because it overwrites that position while the owner uses the
    // fixed camera.
    fixedCameraPlace(o, p, kFixedPoint);
  }
  gmObjDraw(o);
}

void barrierMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !(p->status & kGmPlyStBarrier)) {
    // The barrier is gone: the outer layer breaks (unless hidden) and both
    // layers finish their motion.
    if (p && o->word[1].i == 4 && !(p->extra & kExBarrierHidden)) {
      // Both layers run this callback, but only the one with id 4 starts the break effect, so it
      // appears once per barrier.
      if (GM_EFF_WORK* b = gmEffSpawn(6, &p->obj)) {
        install(b, p, nullptr, nullptr, 15.0f, -1);
      }
    }
    // With the callback exchanged, this branch runs once per layer and the break effect is not
    // started again on later frames.
    o->main2 = gmObjKillAfterMotion;
    return;
  }
  if (barrierHidden(p)) o->dispFlags |= kGmDispHidden;
  else o->dispFlags &= ~kGmDispHidden;
  // From stage 28 on the layer is placed through its instance offset here; below that, barrierDraw
  // sets the position instead. word[2] is the row's own y, saved at the spawn because this offset
  // is rewritten on each run.
  if (gmStageNo >= 28 && o->effect) {
    float y = o->word[2].f;
    if (p->status & kGmPlyStCart) {
      // On the cart the layer turns with the cart's lean.
      const float r = o->word[1].i == 4 ? 12.0f : 3.75f;
      // The sum wraps at 16 bits, so it stays one full turn of 65536 units before the conversion
      // to radians.
      const uint16_t a = uint16_t(p->obj.moveAngle + p->obj.angle[2]);
      const float rad = float(a) * (6.28318530718f / 65536.0f);
      const float c = std::cos(rad), s = std::sin(rad);
      // This is the vector (r, r + y) turned by the angle. For layer 4 with y = 0, angle 0 gives
      // (12, 12) and a quarter turn gives (12, -12).
      o->effect->offset = GM_VEC3{c * r + s * (r + y), c * (r + y) - s * r, 20.0f};
    } else {
      o->effect->offset = GM_VEC3{0.0f, y, 15.0f};
    }
  }
  keep(o, p);
}

// --- lock-on -----------------------------------------------------------------

// The centre of the target's hit box relative to its position: a player's
// body box or an object's first box; other kinds have none.
bool targetCentre(const GM_OBJ_WORK* t, float* cx, float* cy) {
  const GM_HIT_BOX* box = nullptr;
  if (t->kind == kPlyObjKind) box = &reinterpret_cast<const GM_PLY_WORK*>(t)->box[kGmPlyBoxBody];
  else if ((t->kind == 2 || t->kind == 3) && t->boxes && t->boxCount > 0) box = &t->boxes[0];
  // On false the outputs are left untouched, which is why callers start them at 0. The edges
  // become floats before halving, so xMin -7 and xMax 8 give 0.5 rather than 0.
  if (!box) return false;
  *cx = (float(box->xMin) + float(box->xMax)) * 0.5f + box->offset[0];
  *cy = (float(box->yMin) + float(box->yMax)) * 0.5f + box->offset[1];
  return true;
}

void lockOnPlace(GM_EFF_WORK* e, float cx, float cy) {
  // Below stage 28 the centre goes into the parent offset; from 28 on it goes into the instance
  // offset, together with a depth of 512.
  if (gmStageNo < 28) {
    e->obj.parentOffset = GM_VEC3{cx, cy, 0.0f};
  } else {
    gmEffSetOffset(e, cx, cy, 512.0f);
  }
}

}  // namespace

// The marker keeps the size it has 256 units in front of the eye wherever
// the target stands: its scale is its distance from the camera over 256.
float gmPlyLockOnScale(const GM_VEC3& pos, const GM_VEC3& eye) {
  // Object y points down and the eye's y up, so the object's y is negated before the difference is
  // taken.
  const float dx = pos.x - eye.x, dy = -pos.y - eye.y, dz = pos.z - eye.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A marker 512 units from the eye gets scale 2 and one at 128 gets 0.5. At distance 0 the scale
  // is 1, so the marker does not shrink to nothing.
  return d > 0.0f ? d / kGmPlyLockOnDepth : 1.0f;
}

namespace {

void lockOnDraw(GM_OBJ_WORK* o) {
  // The distance is to the eye of the object camera the stage is seen by.
  if (const GM_CAMERA* c = gmCameraGet(gmObjSys.camIndex)) {
    // Recomputed at draw time, so the scale follows movement of both target and camera. Without a
    // camera the last scale stays.
    const float k = gmPlyLockOnScale(o->pos, c->eye);
    o->scale = GM_VEC3{k, k, k};
  }
  gmObjDraw(o);
}

void lockOnMain(GM_OBJ_WORK* o) {
  // The marker's parent is the target, not the player, so ownerOf() is not used here. The rule
  // reads the player in slot 0 and asks that it still targets this object, that homing is not
  // blocked, that its state's attributes allow homing, and that no homing run is under way.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  GM_OBJ_WORK* target = gmObjGet(o->parent);
  const bool lives = lead && target && gmObjGet(lead->target) == target && !(lead->extra & kExNoHoming) &&
                     lead->attrTbl && (lead->attrTbl[lead->state].checkMask & kCheckHoming) &&
                     !(lead->status & kStHomingRun);
  if (lives) {
    // A marker that has played out is removed without the fading one, which follows only when the
    // rule breaks.
    if (o->dispFlags & kGmDispEnded) o->flags |= kGmObjKill;
    return;
  }
  o->flags |= kGmObjKill;
  // The fading marker stays where this one stood; a dying target leaves it
  // without a parent.
  const bool dying = target && (target->flags & (kGmObjKill | kGmObjKillNext | kGmObjDefeated));
  GM_EFF_WORK* f = gmEffSpawn(100, dying ? nullptr : target);
  if (!f) return;
  f->obj.pos = o->pos;
  f->obj.parentOffset = o->parentOffset;
  // Needed from stage 28 on, where lockOnPlace stored the centre in the instance offset and not in
  // the parent offset copied above.
  if (o->effect) f->inst.offset = o->effect->offset;
  f->inst.camIndex = 11;
  f->obj.draw = lockOnDraw;
  // Without this flag cleared, the fading marker of a dying target would still count as following
  // a parent it was not given.
  if (dying) f->obj.flags &= ~kGmObjFollowParent;
}

// --- plain effects -----------------------------------------------------------

// A plain effect: the id picked, the offset and depth, the rule it lives by
// (null: no watcher).
using PlyPick = GM_EFF_WORK* (*)(GM_PLY_WORK* p);
using PlyRule = bool (*)(const GM_PLY_WORK* p);

// One row of the plain table. With a null rule the effect keeps the callback of its spawn and ends
// by that; step is then not used either, since only the watcher calls it.
struct PLAIN_EFF {
  PlyPick pick;
  float offset[3];
  float depth;
  PlyRule rule;
  bool moved = false;  // the offset is added to the row's own
  // Each frame the rule holds (null: nothing more).
  void (*step)(GM_OBJ_WORK* eff, const GM_PLY_WORK* p) = nullptr;
};

GM_EFF_WORK* plainStart(GM_PLY_WORK* p, const PLAIN_EFF& row, GM_OBJ_FUNC watcher) {
  // A pick returns null to refuse as well as when the spawn fails; either way nothing is
  // installed.
  GM_EFF_WORK* e = row.pick(p);
  if (!e) return nullptr;
  // For a moved row install() gets null, so the effect keeps its row's offset and the table's
  // offset is added afterwards. Passing the offset here as well would replace that base.
  install(e, p, row.rule ? watcher : nullptr, row.moved ? nullptr : row.offset, row.depth, -1);
  if (row.moved) gmEffAddOffset(e, row.offset[0], row.offset[1], row.offset[2]);
  return e;
}

// Deep under water, in stage kind 1, in the snow case, else common: the
// spin dash's hold (0) and charge (1) dust.
GM_EFF_WORK* pickDash(GM_PLY_WORK* p, int which) {
  const int32_t kind = gmPlyStageKind();
  if (gmPlyDeepUnderWater(p)) {
    static const int32_t deep[3][2] = {{33, 34}, {44, 45}, {39, 40}};
    const int32_t row = kind == 0 ? 0 : kind == 1 ? 1 : kind == 8 ? 2 : -1;
    // Only stage kinds 0, 1 and 8 have deep-water dust; in other kinds a deep player gets the
    // common ids 74 and 75 below.
    if (row >= 0) return spawnZone(deep[row][which], &p->obj);
  } else if (kind == 1) {
    return spawnZone(72 + which, &p->obj);
  } else if (snowCase(p)) {
    return spawnZone(38 + which, &p->obj);
  }
  return gmEffSpawn(74 + which, &p->obj);
}
GM_EFF_WORK* pickDashHold(GM_PLY_WORK* p) { return pickDash(p, 0); }
GM_EFF_WORK* pickDashCharge(GM_PLY_WORK* p) { return pickDash(p, 1); }
GM_EFF_WORK* pickPushBack(GM_PLY_WORK* p) { return gmEffSpawn(super(p) ? 97 : 96, &p->obj); }
GM_EFF_WORK* pickWake(GM_PLY_WORK* p) {
  // Other stage kinds have no wake, so the player simply runs without one there.
  const int32_t kind = gmPlyStageKind();
  return kind == 0 || kind == 1 ? spawnZone(67, &p->obj) : nullptr;
}
GM_EFF_WORK* pickSwimTrail(GM_PLY_WORK* p) { return gmEffSpawn(gmPlyFacingLeft(p) ? 125 : 126, &p->obj); }
GM_EFF_WORK* pickCarryPull(GM_PLY_WORK* p) {
  if (super(p) || ridingA(p) || p->state == 110) return nullptr;
  return gmEffSpawn(gmPlyFacingLeft(p) ? 123 : 124, &p->obj);
}
GM_EFF_WORK* pickReaction1(GM_PLY_WORK* p) { return gmEffSpawnZone(16, &p->obj, 3); }
GM_EFF_WORK* pickReaction2(GM_PLY_WORK* p) { return gmEffSpawnZone(62, &p->obj, 1); }
GM_EFF_WORK* pickCoopPower(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(p->kind == 1 ? 158 : 156, &p->obj);
  // This offset survives because the effect's table row is a moved one with a zero offset. In a
  // row that is not moved, install() would overwrite it with zeros.
  if (e && p->kind == 1) gmEffSetOffset(e, 0, 4, 0);
  return e;
}
bool belowWaterLine(const GM_PLY_WORK* p) {
  // Goes by position, not by the under-water status flag. Larger y is lower, so a player exactly
  // on the line does not count, and a stage without water gives false.
  return gmWaterLevel != kGmWaterNone && p->obj.pos.y > float(gmWaterLevel);
}

GM_EFF_WORK* pickBrakeDust(GM_PLY_WORK* p) {
  if (ridingA(p)) return nullptr;
  return snowCase(p) ? spawnZone(40, &p->obj) : gmEffSpawn(14, &p->obj);
}
GM_EFF_WORK* pickBrakeSpray(GM_PLY_WORK* p) {
  if (ridingA(p) || (p->status & kGmPlyStUnderWater)) return nullptr;
  if (gmPlyStageKind() == 1) return spawnZone(68, &p->obj);
  return snowCase(p) ? spawnZone(41, &p->obj) : gmEffSpawn(15, &p->obj);
}
GM_EFF_WORK* pickTakeoff(GM_PLY_WORK* p) {
  // No take-off effect in the special stage's own movement or under water; the state that called
  // still goes on, as null is an accepted answer.
  if (specialMove() || (p->status & kGmPlyStUnderWater)) return nullptr;
  if (gmPlyStageKind() == 1) return spawnZone(30, &p->obj);
  return snowCase(p) ? spawnZone(42, &p->obj) : gmEffSpawn(44, &p->obj);
}
GM_EFF_WORK* pickBalance(GM_PLY_WORK* p) { return p->kind == 2 ? nullptr : gmEffSpawn(99, &p->obj); }
GM_EFF_WORK* pickRunSpray(GM_PLY_WORK* p) {
  if (super(p) || ridingA(p) || p->kind == 2) return nullptr;
  return gmEffSpawn(54, &p->obj);
}
GM_EFF_WORK* pickTransform(GM_PLY_WORK* p) { return gmEffSpawn(91, &p->obj); }

// The co-op roll's dust: its timer runs from 16; a fast roll after it ends it.
constexpr float kCoopRollFrames = 16.0f;
GM_EFF_WORK* pickCoopRoll(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmPlyStageKind() == 1 ? spawnZone(75, &p->obj) : gmEffSpawn(143, &p->obj);
  // The time is set here because the table has no field for it. plain() later writes only word[0],
  // so the value is intact when the row's step reads it.
  if (e) e->obj.word[2].f = kCoopRollFrames;
  return e;
}

// The flight trio drops display flag 0x10000 of its rows.
constexpr uint32_t kFlightDispClear = 0x10000;

GM_EFF_WORK* flightSpawn(GM_PLY_WORK* p, int32_t left) {
  // The left-facing id comes first and the right-facing one directly after it: 131 gives 131 or
  // 132, and 133 gives 133 or 134.
  GM_EFF_WORK* e = gmEffSpawn(gmPlyFacingLeft(p) ? left : left + 1, &p->obj);
  if (e) e->obj.dispFlags &= ~kFlightDispClear;
  return e;
}
GM_EFF_WORK* pickFlight(GM_PLY_WORK* p) { return flightSpawn(p, 131); }
GM_EFF_WORK* pickFlightTail(GM_PLY_WORK* p) { return flightSpawn(p, 133); }
GM_EFF_WORK* pickSwimBubbles(GM_PLY_WORK* p) { return gmEffSpawn(gmPlyFacingLeft(p) ? 127 : 128, &p->obj); }
// Tests the character kind, not the player slot.
bool lead(const GM_PLY_WORK* p) { return p->kind == 0; }
// The co-op spark sits at (11, -8, 20) from the lead, turned with its gravity.
GM_EFF_WORK* pickCoopSpark(GM_PLY_WORK* p) {
  if (!lead(p)) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(135, &p->obj);
  if (!e) return nullptr;
  float x = 11.0f, y = -8.0f;
  // The offset is turned into the player's gravity frame once, at the spawn; the row's step then
  // only copies the position.
  if (p->obj.moveAngle != 0) gmRotate2D(&x, &y, p->obj.moveAngle);
  gmEffAddOffset(e, x, y, 20.0f);
  return e;
}
GM_EFF_WORK* pickCoopBurst1(GM_PLY_WORK* p) { return lead(p) ? gmEffSpawn(155, &p->obj) : nullptr; }
GM_EFF_WORK* pickCoopBurst2(GM_PLY_WORK* p) { return lead(p) ? gmEffSpawn(153, &p->obj) : nullptr; }

// Each plain effect's row; the watcher reads the row back by the index
// remembered in the effect's first word.
const PLAIN_EFF kPlain[] = {
    // pick           offset            depth  lives while
    {pickBrakeDust, {-8, 16, 0}, 16.0f, nullptr},
    {pickBrakeSpray, {-8, 16, 0}, 16.0f, [](const GM_PLY_WORK* p) { return p->state == 9; }},
    {pickTakeoff, {0, 16, 16}, 0.0f, [](const GM_PLY_WORK* p) { return p->state == 17; }},
    {pickBalance, {-5, -10, 16}, 0.0f,
     [](const GM_PLY_WORK* p) {
       return inSpans(p->state, {{13, 15}}) || (p->state == 158 && (p->motion == 33 || p->motion == 34));
     }},
    {pickRunSpray, {-8, 16, 0}, 0.0f, [](const GM_PLY_WORK* p) { return p->motion == 22; }},
    {pickTransform, {0, -3, 0}, 0.0f, nullptr},
    {pickDashHold, {-8, 16, 0}, 16.0f, [](const GM_PLY_WORK* p) { return p->state == 12; }},
    {pickDashCharge, {-8, 16, 0}, 16.0f, [](const GM_PLY_WORK* p) { return p->state == 11; }},
    {pickPushBack, {0, 0, 10}, 0.0f, [](const GM_PLY_WORK* p) { return p->obj.speed.x == 0.0f; }},
    {pickWake, {-16, 16, 0}, 0.0f,
     [](const GM_PLY_WORK* p) { return (p->state == 29 || p->state == 56) && p->motion != 56; }},
    {pickSwimTrail, {0, 12, 0}, 0.0f,
     [](const GM_PLY_WORK* p) {
       return inSpans(p->state, {{36, 36}, {41, 41}, {43, 43}, {62, 62}}) && !(p->status & kGmPlyStCarried) &&
              belowWaterLine(p);
     },
     true},
    {pickCarryPull, {0, 0, 0}, 0.0f, [](const GM_PLY_WORK* p) { return p->motion == 114; }},
    {pickReaction1, {-5, -24, 16}, 0.0f, [](const GM_PLY_WORK* p) { return p->motion == 165; }},
    {pickReaction2, {-32, 12, 0}, 0.0f, [](const GM_PLY_WORK* p) { return p->state == 158 || p->state == 159; },
     false,
     [](GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
       // State 159 moves the effect from (-32, 12) to (-16, 8). Nothing here moves it back if the
       // state returns to 158.
       if (p->state == 159) gmEffSetOffset(reinterpret_cast<GM_EFF_WORK*>(o), -16, 8, 0);
     }},
    {pickCoopPower, {0, 0, 0}, 0.0f,
     [](const GM_PLY_WORK* p) { return inSpans(p->state, {{79, 80}, {90, 91}}) && p->motion == 70; }, true},
    {pickCoopRoll, {-8, 16, 0}, 16.0f, [](const GM_PLY_WORK* p) { return p->motion == 67 && gmPlyOnGround(p); },
     false,
     [](GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
       float& time = o->word[2].f;
       time = gmTimerDec(time);
       // Both conditions are needed: after the time has run out, a roll at ground speed 1.5 keeps
       // its dust and one at 2.5 fades it.
       if (time <= 0.0f && std::fabs(p->obj.groundSpeed) > 2.0f) fadeOut(o);
     }},
    {pickFlight, {0, 0, 0}, 0.0f,
     [](const GM_PLY_WORK* p) {
       // Motion 111 is left out because the flight tail row lives on exactly that motion, so the
       // two effects take turns.
       return inSpans(p->state, {{34, 34}, {40, 40}, {42, 42}, {58, 58}}) && p->motion != 111;
     },
     true},
    {pickFlightTail, {0, 0, 0}, 0.0f, [](const GM_PLY_WORK* p) { return p->motion == 111; }, true},
    {pickSwimBubbles, {0, 12, 0}, 0.0f,
     [](const GM_PLY_WORK* p) { return !(p->status & kGmPlyStCarried) && belowWaterLine(p); }, true,
     [](GM_OBJ_WORK* o, const GM_PLY_WORK* p) {
       // Tilted with the swim pitch; the right-facing row the other way.
       auto* e = reinterpret_cast<GM_EFF_WORK*>(o);
       // Tells the side by the data the effect was spawned from, not by where the player faces
       // now, so the sign stays that of the spawned row. The negative pitch wraps into 16 bits:
       // 0x100 becomes 0xff00.
       const bool right = e->inst.effDataSlot == gmResSlot(128 + kGmEffCommonData);
       e->inst.angle[2] = uint16_t(right ? -p->swimPitch : p->swimPitch);
     }},
    {pickCoopSpark, {0, 0, 0}, 0.0f, [](const GM_PLY_WORK* p) { return p->motion == 62; }, true,
     [](GM_OBJ_WORK* o, const GM_PLY_WORK* p) { o->pos = p->obj.pos; }},
    {pickCoopBurst1, {0, 0, 20}, 0.0f,
     [](const GM_PLY_WORK* p) { return inSpans(p->state, {{77, 78}, {88, 89}}); }},
    {pickCoopBurst2, {0, 0, 20}, 0.0f,
     [](const GM_PLY_WORK* p) { return inSpans(p->state, {{78, 79}, {89, 90}}); }},
};
// Indices into kPlain in the same order as its rows. The assertion below checks only the number of
// rows, so two rows exchanged by mistake would still compile and start the wrong effects.
enum {
  kPlainBrakeDust,
  kPlainBrakeSpray,
  kPlainTakeoff,
  kPlainBalance,
  kPlainRunSpray,
  kPlainTransform,
  kPlainDashHold,
  kPlainDashCharge,
  kPlainPushBack,
  kPlainWake,
  kPlainSwimTrail,
  kPlainCarryPull,
  kPlainReaction1,
  kPlainReaction2,
  kPlainCoopPower,
  kPlainCoopRoll,
  kPlainFlight,
  kPlainFlightTail,
  kPlainSwimBubbles,
  kPlainCoopSpark,
  kPlainCoopBurst1,
  kPlainCoopBurst2,
};
static_assert(sizeof(kPlain) / sizeof(kPlain[0]) == kPlainCoopBurst2 + 1, "one row per plain effect");

void plainMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  // row.rule can be called unchecked because plainStart installs this watcher only for rows that
  // have a rule.
  const PLAIN_EFF& row = kPlain[o->word[0].i];
  if (!p || !row.rule(p)) {
    fadeOut(o);
    return;
  }
  if (row.step) row.step(o, p);
  keep(o, p);
}

GM_EFF_WORK* plain(GM_PLY_WORK* p, int idx) {
  GM_EFF_WORK* e = plainStart(p, kPlain[idx], plainMain);
  // The index overwrites word[0], so pick functions must not keep anything of their own in that
  // word.
  if (e) e->obj.word[0].i = idx;
  return e;
}

// --- co-op glow and the flight count ----------------------------------------

// The co-op glow swells quickly, then steadily, and fades after 80 frames.
void coopGlowMain(GM_OBJ_WORK* o) {
  // From a starting scale of 0.25 and with a timer step of 1, growth is 0.25 below 10, 0.508 from
  // 10 and 0.36 from 60, which brings the glow to a scale of about 35 before it fades at 80.
  GM_PLY_WORK* p = ownerOf(o);
  float& elapsed = o->word[2].f;
  elapsed = gmTimerInc(elapsed);
  if (!p || elapsed >= 80.0f) {
    fadeOut(o);
    return;
  }
  const float grow = elapsed < 10.0f ? 0.25f : elapsed < 60.0f ? 0.508f : 0.36f;
  o->scale = GM_VEC3{o->scale.x + grow, o->scale.y + grow, o->scale.z + grow};
  keep(o, p);
}

// The partner's flap count as a row: below 3, 3 or 4, then 5 and more.
int32_t flightCountId(int32_t flaps) { return flaps < 3 ? 160 : flaps < 5 ? 161 : 162; }
// Whoever asks, the count is the partner's: kind 1 reads its own, others read the player in slot
// 1. Without a partner it is 0.
int32_t partnerFlaps(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* partner = p->kind == 1 ? p : gmPlyOfSlot(1);
  return partner ? partner->flapCount : 0;
}

void flightCountMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  // word[0] is the exact flap count at the spawn, so a step from 3 to 4 ends this effect although
  // both counts use id 161. The next one must be started by a new call.
  if (!p || p->motion != 111 || partnerFlaps(p) != o->word[0].i) {
    fadeOut(o);
    return;
  }
  keep(o, p);
}

// --- homing dash, air dash and the water ------------------------------------

// The air dash's turn: about z with display flag 0x400000, else about x the
// other way.
void turnBy(GM_EFF_WORK* e, uint16_t t) {
  if (e->obj.dispFlags & kEffDispWorld) e->inst.angle[2] = uint16_t(e->inst.angle[2] + t);
  else e->inst.angle[0] = uint16_t(e->inst.angle[0] - t);
}

// --- reaction 3 ----------------------------------------------------------------

// The pair of zone-row-2 effects of reaction 3: columns 6 and 8 on a gentle
// slope, 7 and 9 on a steep one; the second leans a further -0x1c71.
constexpr int32_t kReaction3Row = 2;
// 0x1900 is 6400 of 65536 units, about 35 degrees to either side of level; the lean below is about
// 40 degrees.
constexpr int16_t kReaction3Gentle = 0x1900;
constexpr uint16_t kReaction3Lean = uint16_t(-0x1c71);

GM_EFF_WORK* reaction3Pair(GM_PLY_WORK* p);

int32_t reaction3Band(const GM_PLY_WORK* p) {
  // Read as signed so that small tilts to either side are near 0: 0xf000 is -4096 and counts as
  // gentle, 0xe000 is -8192 and counts as steep.
  const int16_t a = int16_t(p->obj.angle[2]);
  return a >= -kReaction3Gentle && a <= kReaction3Gentle ? 0 : 1;
}

// The first of the pair (word 1 set) starts the pair of the new band.
void reaction3Main(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !(p->state == 160 || p->state == 53)) {
    fadeOut(o);
    return;
  }
  if (reaction3Band(p) != o->word[0].i) {
    fadeOut(o);
    if (o->word[1].i) reaction3Pair(p);
    return;
  }
  keep(o, p);
}

GM_EFF_WORK* reaction3Pair(GM_PLY_WORK* p) {
  const int32_t band = reaction3Band(p);
  // Only the effect from the first pass is returned. The second is not handed back, but it runs
  // the same callback and ends by itself.
  GM_EFF_WORK* first = nullptr;
  for (int i = 0; i < 2; ++i) {
    GM_EFF_WORK* e = gmEffSpawnZone(6 + band + 2 * i, &p->obj, kReaction3Row);
    if (!e) continue;
    install(e, p, reaction3Main, nullptr, 0.0f, -1);
    if (i == 1) turnBy(e, kReaction3Lean);
    e->obj.word[0].i = band;
    e->obj.word[1].i = i == 0;
    if (i == 0) first = e;
  }
  return first;
}

// Expects y upward, so callers negate the y of an object's speed or distance. A player rising
// straight up has speed (0, -4), passed as (0, 4), which gives a quarter turn.
uint16_t angleOf(float x, float y) { return uint16_t(qxRadToAngle(qxAtan2(y, x))); }

void homingMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || p->state != 19) {
    // The dash is over: the effects finish their motion.
    o->main2 = gmObjKillAfterMotion;
    return;
  }
  keep(o, p);
}

void bubbleMain(GM_OBJ_WORK* o) {
  const float line = float(gmWaterLevel);
  // The bubble ends 8 units below the surface: with the line at 100 it lives at y 109 and ends at
  // 108. A stage without water ends it at once.
  if (gmWaterLevel == kGmWaterNone || !(o->pos.y > line + 8.0f)) {
    o->flags |= kGmObjKill;
    return;
  }
  // Negative y is upward. The rise gains 1/64 per run, so a bubble that starts at rest moves at -1
  // after 64 runs, and the speed stops at -16.
  o->speed.y = std::fmax(o->speed.y - 0.015625f, -16.0f);
  if (o->pos.y + o->speed.y < line) o->speed.y = line - o->pos.y;  // never past the line
  // A drift of -0.5..0.5 three frames in four.
  if (kyRand() & 3) o->speed.x = float(kyRand()) / 32768.0f - 0.5f;
}

void airCountMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  o->timer = gmTimerDec(o->timer);
  // The number lasts only while the player is below the water line, is not carried and has at most
  // 660 left between airTimer and airLimit. Taking in air raises that remainder and so ends the
  // number before its own timer does.
  const bool lives = p && o->timer > 0.0f && !(p->status & kGmPlyStCarried) && gmWaterLevel != kGmWaterNone &&
                     p->obj.pos.y > float(gmWaterLevel) && p->airLimit - p->airTimer <= 660.0f &&
                     !(o->dispFlags & kGmDispEnded);
  if (!lives) o->flags |= kGmObjKill;
}

// --- super aura --------------------------------------------------------------

constexpr uint32_t kExAuraHidden = 0x80;
// The values 0 to 3 are also the spawn numbers handed to auraSpawn, so they cannot be renumbered
// freely. The air variant is the exception and has its ids chosen in auraVariant.
enum AuraVariant : int32_t { kAuraBase = 0, kAuraStand = 1, kAuraRoll = 2, kAuraRun = 3, kAuraAir = 4 };

GM_EFF_WORK* auraSpawn(GM_PLY_WORK* p, int32_t n) {
  // The same number is used in either table: in stage kind 1 it is a column of zone row 1,
  // otherwise a common id.
  return gmPlyStageKind() == 1 ? gmEffSpawnZone(n, &p->obj, 1) : gmEffSpawn(n, &p->obj);
}

void auraPlace(GM_OBJ_WORK* o, const GM_PLY_WORK* p, bool followsCart) {
  if (p->extra & kExAuraHidden) o->dispFlags |= kGmDispHidden;
  else o->dispFlags &= ~kGmDispHidden;
  if (followsCart && (p->status & kGmPlyStCart)) {
    // Following the parent is switched off so that the position taken from the cart matrix below
    // is not replaced by the player's.
    o->flags &= ~kGmObjFollowParent;
    o->pos = GM_VEC3{p->cartMatrix.m[12], -p->cartMatrix.m[13], p->cartMatrix.m[14]};
  }
}

bool auraLives(const GM_PLY_WORK* p) { return super(p) && !(p->status & kGmPlyStCarried); }

void auraBaseMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (!p || !auraLives(p)) {
    fadeOut(o);
    return;
  }
  auraPlace(o, p, true);
  keep(o, p);
}

void auraVariantMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  // The second layer of the air variant lives with the first.
  GM_OBJ_WORK* lead = gmObjGet(o->owner);
  // Both layers hang on one slot: the first must be named in it, the second needs its owner to be.
  // When another variant takes the slot, both find a stranger there and fade without being told.
  const GM_OBJ_WORK* holder = p ? gmObjGet(p->effSlot[kGmPlyEffSuperAura]) : nullptr;
  const bool held = holder == o || (lead && holder == lead);
  if (!p || !auraLives(p) || !held) {
    fadeOut(o);
    return;
  }
  const int32_t v = o->word[0].i;
  auraPlace(o, p, v != kAuraAir);
  // Off the ground, the standing aura is turned by steps toward the direction of movement. State
  // 151 uses the fixed angle 0xc000, three quarters of a turn.
  if (v == kAuraStand && !gmPlyOnGround(p) && o->effect) {
    const uint16_t to = p->state == 151 ? 0xc000 : angleOf(p->obj.speed.x, -p->obj.speed.y);
    o->effect->angle[2] = gmAngleApproach(o->effect->angle[2], to, 0x200);
  }
  keep(o, p);
}

GM_EFF_WORK* auraVariant(GM_PLY_WORK* p, int32_t v) {
  if (!super(p)) return nullptr;
  // Asking for the variant already shown does nothing, so callers may repeat the request while a
  // motion lasts. A null result therefore does not mean failure.
  if (GM_EFF_WORK* live = gmPlyEffInSlot(p, kGmPlyEffSuperAura))
    if (live->obj.word[0].i == v) return nullptr;
  if (v == kAuraAir && gmStageNo >= 28) return nullptr;
  // The air variant uses ids 4 and 5 in stage kind 1 and 145 and 146 elsewhere; the other variants
  // pass their own value.
  GM_EFF_WORK* e = auraSpawn(p, v == kAuraAir ? (gmPlyStageKind() == 1 ? 4 : 145) : v);
  if (!e) return nullptr;
  asSlotEffect(e);
  install(e, p, auraVariantMain, nullptr, 0.0f, kGmPlyEffSuperAura);
  e->obj.draw = fixedCameraDraw;
  e->obj.word[0].i = v;
  if (v == kAuraAir) {
    if (GM_EFF_WORK* second = auraSpawn(p, gmPlyStageKind() == 1 ? 5 : 146)) {
      install(second, p, auraVariantMain, nullptr, 0.0f, -1);
      second->obj.draw = fixedCameraDraw;
      second->obj.word[0].i = v;
      // This link is what auraVariantMain uses to tie the second layer to the first, as the second
      // has no slot of its own.
      second->obj.owner = gmObjHandle(&e->obj);
    }
  }
  return e;
}

// --- roll dust and the water-run splash ----------------------------------------

bool onTornado(const GM_PLY_WORK* p) {
  if (gmStageNo != 12 && gmStageNo != 15) return false;
  // The hook may be unset and may return nothing; both count as not being on the tornado.
  const GM_OBJ_WORK* tornado = gmPlyHooks().tornadoObj ? gmPlyHooks().tornadoObj() : nullptr;
  return tornado && gmObjGet(p->obj.rideOn) == tornado;
}

// Roll dust variants: 0 dry, 1 deep under water, 2 snow, 3 holding the
// other player.
bool rollDustMatches(const GM_PLY_WORK* p, int32_t v) {
  // In shallow water all variants match, so the dust changes on getting deep or on leaving the
  // water, not in between. Dry dust (0) stays when the player enters, gives way to 1 once deep,
  // and that 1 stays on the way up until the status flag clears.
  if (p->status & kGmPlyStUnderWater) return v == 1 || v == 3 || !gmPlyDeepUnderWater(p);
  if (snowCase(p)) return v == 2;
  return v == 0 || v == 3;
}

void rollDustMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  const bool pose = p && (p->state == 10 || p->state == 53 ||
                          ((p->state == 171 || p->state == 174) && p->motion == 27));
  if (!pose) {
    fadeOut(o);
    return;
  }
  // The dust has no slot, so the old one only has to fade; the new call chooses the variant for
  // the present surface.
  if (!rollDustMatches(p, o->word[0].i)) {
    fadeOut(o);
    gmPlyEffRollDust(p);
    return;
  }
  keep(o, p);
}

int32_t waterRunColumn(int32_t kind, int32_t band) {
  static const int32_t columns[2][3] = {{36, 65, 42}, {35, 66, 41}};
  // Stage kinds 0, 1 and 8 have a splash and the rest give -1, which the spawner must test before
  // using it as a column. Band 1 is the fast run: kind 0 uses column 36 when slow and 35 when
  // fast.
  const int32_t k = kind == 0 ? 0 : kind == 1 ? 1 : kind == 8 ? 2 : -1;
  return k < 0 ? -1 : columns[band][k];
}

void waterRunMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  // Smaller y is higher, so the test allows a player up to 4 units below the line before the
  // splash ends. With the line at 200, y 203 still passes and 204 does not.
  const bool lives = p && gmPlyOnGround(p) && gmWaterLevel != kGmWaterNone &&
                     p->obj.pos.y < float(gmWaterLevel) + 4.0f &&
                     gmPlyEffInSlot(p, kGmPlyEffWaterRun) == reinterpret_cast<GM_EFF_WORK*>(o);
  if (!lives) {
    fadeOut(o);
    return;
  }
  const int32_t band = std::fabs(p->obj.groundSpeed) >= 4.0f ? 1 : 0;
  if (band != o->word[0].i) {
    // Only the speed band changed: the splash of the new band takes over.
    fadeOut(o);
    // gmPlyEffWaterRun refuses while the slot resolves to a live effect, so it has to be emptied
    // first. If the speed has dropped below 1 the call declines and the splash just ends.
    p->effSlot[kGmPlyEffWaterRun] = GM_OBJ_HANDLE{};
    gmPlyEffWaterRun(p);
    return;
  }
  o->pos.x = p->obj.pos.x;
  o->pos.y = float(gmWaterLevel);
  keep(o, p);
}

}  // namespace

int32_t gmPlyStageKind() {
  // Stages past the per-stage tables (42 and 47) have no zone kind.
  return gmStageNo >= 0 && gmStageNo < kGmStageCount ? gmStageZone(gmStageNo) : -1;
}

bool gmPlyDeepUnderWater(const GM_PLY_WORK* p) {
  if (!(p->status & kGmPlyStUnderWater) || gmWaterLevel == kGmWaterNone) return false;
  // Both values are cut to whole numbers first. With the level at 200, y 204.0 gives 200 and is
  // deep, while 203.9 gives 199 and is not.
  return int32_t(p->obj.pos.y) - 4 >= int32_t(gmWaterLevel);
}

GM_EFF_WORK* gmPlyEffInSlot(const GM_PLY_WORK* p, int slot) {
  // An out-of-range slot reads as empty. A fading effect is still returned, because its handle
  // stays valid until it is destroyed.
  if (slot < 0 || slot >= kGmPlyEffSlots) return nullptr;
  return reinterpret_cast<GM_EFF_WORK*>(gmObjGet(p->effSlot[slot]));
}

GM_EFF_WORK* gmPlyAttachJumpBall(GM_PLY_WORK* p) {
  // With a ball already present the call only refreshes its offset and returns null, so null
  // covers both "already there" and "not spawned".
  if (GM_EFF_WORK* live = gmPlyEffInSlot(p, kGmPlyEffJumpBall)) {
    jumpBallOffset(live, p);
    return nullptr;
  }
  const int32_t id = jumpBallId(p);
  GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
  if (!e) return nullptr;
  asSlotEffect(e);
  // Installed with a null offset and adjusted afterwards, so that a case jumpBallOffset leaves
  // alone keeps the offset of the effect's row.
  install(e, p, jumpBallMain, nullptr, 16.0f, kGmPlyEffJumpBall);
  jumpBallOffset(e, p);
  e->obj.word[1].i = id;
  if (coopBall(id)) e->obj.draw = coopBallDraw;
  return e;
}

GM_EFF_WORK* gmPlyAttachSpinBall(GM_PLY_WORK* p, int32_t type) {
  // The slot guard lets callers ask again during the same spin without stacking balls.
  if (gmPlyEffInSlot(p, kGmPlyEffSpinBall)) return nullptr;
  const int32_t id = ballId(p, type);
  GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
  if (!e) return nullptr;
  asSlotEffect(e);
  float off[3] = {0, 0, 0};
  // The first match decides the height: riding or special movement 1, the co-op ball -9, kind 1
  // outside states 76 to 98 gets 4, and everything else 0.
  if (ridingA(p) || specialMove()) off[1] = 1;
  else if (type == 2) off[1] = -9;
  else if (p->kind == 1 && !inSpans(p->state, {{76, 98}})) off[1] = 4;
  install(e, p, spinBallMain, off, 16.0f, kGmPlyEffSpinBall);
  // Sets the rate for the time before spinBallMain first runs; after that the callback keeps it in
  // step with the motion.
  e->inst.timeScale = motionSpeed(p);
  e->obj.word[1].i = id;
  if (coopBall(id)) e->obj.draw = coopBallDraw;
  return e;
}

GM_EFF_WORK* gmPlyAttachSpinTrail(GM_PLY_WORK* p) {
  if (gmPlyEffInSlot(p, kGmPlyEffSpinTrail)) return nullptr;
  int32_t id = 76;
  // As with the balls, kind comes first, then the super form, then the co-op hold; 76 is left for
  // the plain case.
  if (p->kind == 1) id = 120;
  else if (p->kind == 2) id = 110;
  else if (super(p)) id = 85;
  else if (p->mode & kGmPlyMdCoopHold) id = 138;
  GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
  if (!e) return nullptr;
  asSlotEffect(e);
  float off[3] = {0, 0, 0};
  if (ridingA(p) || specialMove()) off[1] = 0;
  else if (p->mode & kGmPlyMdCoopHold) off[1] = -1.5625f;
  else if (p->kind == 1 && !inSpans(p->state, {{76, 98}})) off[1] = 4;
  install(e, p, spinTrailMain, off, 16.0f, kGmPlyEffSpinTrail);
  e->inst.timeScale = motionSpeed(p);
  e->obj.word[1].i = id;
  if (coopBall(id)) e->obj.draw = coopBallDraw;
  return e;
}

GM_EFF_WORK* gmPlyEffStepWalk(GM_PLY_WORK* p) { return stepStart(p, 0); }
GM_EFF_WORK* gmPlyEffStepJog(GM_PLY_WORK* p) { return stepStart(p, 1); }
GM_EFF_WORK* gmPlyEffStepRun(GM_PLY_WORK* p) { return stepStart(p, 2); }

GM_EFF_WORK* gmPlyEffStepOffset(GM_PLY_WORK* p) {
  gmPlyEffStepWalk(p);
  // Reads the slot rather than the walk call's result, so if no new step was started, the one
  // already in the slot is moved instead.
  GM_EFF_WORK* e = gmPlyEffInSlot(p, kGmPlyEffFootstep);
  if (e) {
    gmEffSetOffset(e, 8, 16, 0);
    e->obj.parentOffset.z = 16.0f;
  }
  return e;
}

GM_EFF_WORK* gmPlyEffTopRun(GM_PLY_WORK* p) {
  if (p->kind == 2 || super(p) || ridingA(p) || p->state == 110) return nullptr;
  const bool left = gmPlyFacingLeft(p);
  GM_EFF_WORK* e = nullptr;
  if (p->kind == 1) {
    e = gmEffSpawn(left ? 129 : 130, &p->obj);
    // Kind 1 keeps the offset of its effect row, while the other branch gives an offset mirrored
    // by facing.
    if (e) install(e, p, topRunMain, nullptr, 0.0f, -1);
  } else {
    e = gmEffSpawn(left ? 55 : 56, &p->obj);
    const float off[3] = {left ? 1.5f : -1.5f, 5.0f, 4.0f};
    if (e) install(e, p, topRunMain, off, 0.0f, -1);
  }
  // The facing is remembered so that topRunMain can notice a turn and start the row of the other
  // side.
  if (e) e->obj.word[0].i = left ? 1 : 0;
  return e;
}

GM_EFF_WORK* gmPlyEffDashRing(GM_PLY_WORK* p) {
  int32_t id = 78;
  const bool paired = p->kind == 0 && (p->mode & 0x4);
  if (p->kind == 1) id = 122;
  else if (p->kind == 2) id = 112;
  else if (super(p)) id = 90;
  else if (paired) id = 140;
  GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
  if (!e) return nullptr;
  asSlotEffect(e);
  float off[3] = {0.0f, 2.0f, 14.0f};
  // Later lines override earlier ones. Paired and facing left gives (8, -7, -32); riding as well
  // gives (0, 1, -32), since the last line changes only x and y.
  if (paired) off[0] = 8.0f, off[1] = -7.0f, off[2] = 32.0f;
  if (gmPlyFacingLeft(p)) off[2] = -off[2];
  if (ridingA(p) || specialMode()) off[0] = 0.0f, off[1] = 1.0f;
  install(e, p, dashRingMain, off, 0.0f, kGmPlyEffDashRing);
  e->obj.word[1].i = id;
  e->obj.word[2].f = kDashRingTime;
  return e;
}

GM_EFF_WORK* gmPlyAttachBurner(GM_PLY_WORK* p, int32_t mode, int32_t time, int32_t cue) {
  if (p->kind != 2) return nullptr;
  if (GM_EFF_WORK* live = gmPlyEffInSlot(p, kGmPlyEffBurner)) {
    // A burner already marked for removal counts as absent. A live one in the same mode is kept as
    // it is, and one in another mode is ended and loses its slot to the new one.
    if (!(live->obj.flags & (kGmObjKill | kGmObjKillNext))) {
      if (live->obj.word[0].i == mode) return nullptr;
      live->obj.flags |= kGmObjKillNext;
    }
  }
  GM_EFF_WORK* e = gmEffSpawn(mode == 1 ? 106 : 105, &p->obj);
  if (!e) return nullptr;
  e->obj.task->destroy = gmPlyBurnerDestroy;
  install(e, p, gmPlyBurnerMain, nullptr, 0.0f, kGmPlyEffBurner);
  // Placed by its draw callback at the owner's node, not by the parent offset.
  e->obj.flags &= ~kGmObjFollowParent;
  e->obj.draw = gmPlyBurnerDraw;
  e->obj.word[0].i = mode;
  // A time of 0 means no limit, because the countdown in gmPlyBurnerMain runs only while the value
  // is above 0; 30 would end the burner on its 30th run.
  e->obj.word[1].i = time;
  // The cue plays only in mode 1 and only on request. Its player is stored in the object, so it is
  // released along with it.
  if (mode == 1 && cue != 0) {
    e->obj.cue = gsSndCueAlloc();
    gsSndPlayCue(e->obj.cue, "RV_Burner2", 0);
  }
  return e;
}

void gmPlyBurnerMain(GM_OBJ_WORK* o) {
  GM_PLY_WORK* p = ownerOf(o);
  if (o->word[1].i > 0 && --o->word[1].i == 0) {
    burnerEnd(o);
    return;
  }
  const bool holds = p && gmPlyEffInSlot(p, kGmPlyEffBurner) == reinterpret_cast<GM_EFF_WORK*>(o);
  // Motions 20 to 22 and 58 keep the burner in either mode; outside them mode 0 needs state 14 and
  // other modes state 15.
  const bool pose = p && (p->motion == 58 || inSpans(p->motion, {{20, 22}}) ||
                          (o->word[0].i == 0 ? p->state == 14 : p->state == 15));
  // The burner belongs to the owner's first model, so switching to another model ends it.
  if (!holds || !pose || p->obj.model != &p->models[0]) {
    burnerEnd(o);
    return;
  }
  // Copies just the hidden bit from the owner, so both vanish and reappear together while the
  // burner's other display flags stay its own.
  o->dispFlags = (o->dispFlags & ~kGmDispHidden) | (p->obj.dispFlags & kGmDispHidden);
  keep(o, p);
}

void gmPlyBurnerDraw(GM_OBJ_WORK* o) {
  if (GM_PLY_WORK* p = ownerOf(o)) {
    // At the owner's node, a quarter turn about x.
    const KY_MATRIX& m = p->nodeMatrix;
    o->pos = GM_VEC3{m.m[12], -m.m[13], m.m[14]};
    o->angle[0] = 0x4000;
    // The zero point carried through the matrix is the node's origin, the position set above, so
    // in practice this call only chooses camera and layer.
    fixedCameraPlace(o, p, QX_VECTOR{0.0f, 0.0f, 0.0f});
  }
  gmObjDraw(o);
}

void gmPlyBurnerDestroy(GS_TASK_HEAD* head) { slotDestroy(head); }

GM_EFF_WORK* gmPlyEffInvincible(GM_PLY_WORK* p) {
  GM_EFF_WORK* holder = gmEffCreate(0, &p->obj);
  if (!holder) return nullptr;
  install(holder, p, invincibleMain, nullptr, 0.0f, -1);
  holder->obj.draw = nullptr;
  // The first pair starts at once; the holder's counters begin at 0, so its own sparkles come 15
  // and 70 runs later.
  sparkleSpawn(p, 46);
  sparkleSpawn(p, 45);
  return holder;
}

GM_EFF_WORK* gmPlyEffInvincibleGlow(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffCreate(kInvGlowSize, &p->obj);
  if (!e) return nullptr;
  install(e, p, invincibleGlowMain, nullptr, 0.0f, -1);
  e->obj.draw = nullptr;
  return e;
}

GM_EFF_WORK* gmPlyEffDrown(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(34, &p->obj);
  if (e) install(e, p, nullptr, nullptr, 0.0f, -1);
  return e;
}

GM_EFF_WORK* gmPlyEffDashRelease(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(54, &p->obj);
  if (!e) return nullptr;
  static const float kOff[3] = {-6, 16, 0};
  install(e, p, dashReleaseMain, kOff, 16.0f, -1);
  e->obj.word[2].f = kDashReleaseFrames;
  return e;
}

GM_EFF_WORK* gmPlyEffSuperSparkle(GM_PLY_WORK* p) {
  if (!super(p)) return nullptr;
  // In motions 28 to 30 the timer spaces the sparkles out. In other motions it is cleared here, so
  // a call there starts one straight away.
  if (p->motion < 28 || p->motion > 30) p->obj.timer = 0.0f;
  if (p->obj.timer != 0.0f) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(gmPlyFacingLeft(p) ? 87 : 88, &p->obj);
  if (e) install(e, p, nullptr, nullptr, 0.0f, -1);
  // The wait is restarted and the particle burst fired even when the spawn gave nothing, so a
  // failed spawn is not retried on the next call.
  p->obj.timer = kSparkleFrames;
  KY_STREAK_DESC desc{};
  gmPlyParticleBurst(kBurstSparkle, &desc);
  return e;
}

void gmPlyEffBarrier(GM_PLY_WORK* p) {
  for (int32_t id : {4, 5}) {
    GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
    if (!e) continue;
    install(e, p, barrierMain, nullptr, 0.0f, -1);
    gmEffAddOffset(e, 0, 0, 15);
    e->obj.word[1].i = id;
    // Saved before barrierMain starts to overwrite the instance offset, which from stage 28 on
    // happens on each run.
    e->obj.word[2].f = e->inst.offset.y;
    e->obj.draw = fixedCameraDraw;
    // These stages use the draw that follows the co-op wobble, which needs the scale in word[0];
    // it replaces the draw set just above.
    if (gmStageNo < 28) {
      e->obj.word[0].f = id == 4 ? 1.0f : 3.2f;  // the scale the wobble is divided by
      e->obj.draw = barrierDraw;
    }
  }
}

GM_EFF_WORK* gmPlyLockOn(GM_PLY_WORK* p) {
  GM_OBJ_WORK* target = gmObjGet(p->target);
  float cx = 0, cy = 0;
  // A target without a usable hit box gets no marker and no sound, even though it remains the
  // player's target.
  if (!target || !targetCentre(target, &cx, &cy)) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(101, target);
  if (!e) return nullptr;
  // The player is passed for the pause level only; the marker's parent is the target given to the
  // spawn.
  install(e, p, lockOnMain, nullptr, 0.0f, -1);
  lockOnPlace(e, cx, cy);
  e->inst.camIndex = 11;
  e->obj.draw = lockOnDraw;
  gsSndPlayCue(nullptr, "LockedOn", 0);
  return e;
}

GM_EFF_WORK* gmPlyEffScatter(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn((p->status & kGmPlyStUnderWater) ? 104 : 103, &p->obj);
  if (!e) return nullptr;
  // Three steps of the main sequence, x, y and z in that order.
  const float dx = float(int32_t(gmRand() & 0x1f) - 15);
  const float dy = float(int32_t(gmRand() & 0x1f) - 15);
  const float dz = float(int32_t(gmRand() & 0x1f) + 4);
  // The mask gives 0 to 31, so x and y shift by -15 to 16 and z by 4 to 35.
  e->obj.pos.x += dx;
  e->obj.pos.y += dy;
  e->obj.pos.z += dz;
  if (p->slot <= 1) e->obj.pauseLevel = 2;
  return e;
}

GM_EFF_WORK* gmPlyEffLandDust(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = nullptr;
  switch (gmPlyStageKind()) {
    case 0: e = spawnZone(2, &p->obj); break;
    case 1: e = spawnZone(gmStageNo == 5 || gmStageNo == 7 ? 35 : 11, &p->obj); break;
    case 2: e = spawnZone(snowCase(p) ? 3 : 30, &p->obj); break;
    case 6: e = spawnZone(8, &p->obj); break;
    case 7: e = gmEffSpawn(71, &p->obj); break;
    case 8: e = (p->status & kGmPlyStUnderWater) ? nullptr : spawnZone(36, &p->obj); break;
    case 9: e = gmEffSpawn(72, &p->obj); break;
    // Stage kinds not listed here have no landing dust, and e stays null.
    default: break;
  }
  if (!e) return nullptr;
  install(e, p, nullptr, nullptr, 0.0f, -1);
  gmEffAddOffset(e, -4, 15, 0);
  return e;
}

GM_EFF_WORK* gmPlyEffSurfaceSplash(GM_PLY_WORK* p) {
  if (gmWaterLevel == kGmWaterNone) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(79, &p->obj);
  if (!e) return nullptr;
  install(e, p, nullptr, nullptr, 0.0f, -1);
  // No longer following the player, the splash stays at the place of entry, with its y set to the
  // water line.
  e->obj.flags &= ~kGmObjFollowParent;
  e->obj.pos.y = float(gmWaterLevel);
  return e;
}

GM_EFF_WORK* gmPlyEffBubble(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(16, &p->obj);
  if (!e) return nullptr;
  install(e, p, bubbleMain, nullptr, 0.0f, -1);
  e->inst.offset.z += 10.0f;
  // Detached after install(), so the bubble rises on its own from where it was spawned; bubbleMain
  // needs only the water level and no owner.
  e->obj.parent = GM_OBJ_HANDLE{};
  e->obj.flags &= ~kGmObjFollowParent;
  return e;
}

GM_EFF_WORK* gmPlyEffAirCount(GM_PLY_WORK* p, int32_t n) {
  // The number is added to the first id of its set, so n = 2 gives 115 for kind 1 and 29 for the
  // other kinds.
  GM_EFF_WORK* e = gmEffSpawn((p->kind == 1 ? 113 : 27) + n, &p->obj);
  if (!e) return nullptr;
  install(e, p, airCountMain, nullptr, 0.0f, -1);
  e->obj.timer = 119.0f;
  gmEffAddOffset(e, 0, -16, 0);
  e->obj.parentOffset.z = gmDepthPlayfieldFront();
  return e;
}

GM_EFF_WORK* gmPlyEffAirDash(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(39, &p->obj);
  if (!e) return nullptr;
  install(e, p, nullptr, nullptr, 0.0f, -1);
  // The direction is taken once from the speed at the spawn; later changes of course do not turn
  // the effect.
  turnBy(e, angleOf(p->obj.speed.x, -p->obj.speed.y));
  return e;
}

void gmPlyEffHomingDash(GM_PLY_WORK* p) {
  GM_OBJ_WORK* target = gmObjGet(p->target);
  float cx = 0, cy = 0;
  // Stays 0 when there is no target or the target has no box, and the effects then keep the angle
  // of their rows.
  uint16_t t = 0;
  if (target && targetCentre(target, &cx, &cy)) {
    // The box centre is stored for the unmirrored object, so its x changes sign for a mirrored
    // target.
    if (target->dispFlags & kGmDispMirrorX) cx = -cx;
    // A target centre 100 to the right and 100 above has a y difference of -100, passed as 100,
    // which gives an eighth of a turn.
    t = angleOf(target->pos.x + cx - p->obj.pos.x, -(target->pos.y + cy - p->obj.pos.y));
  }
  for (int32_t id : {36, 38, 37}) {
    GM_EFF_WORK* e = gmEffSpawn(id, &p->obj);
    if (!e) continue;
    install(e, p, homingMain, nullptr, id == 37 ? 32.0f : 0.0f, -1);
    // Id 37 is the one that is not turned toward the target; it gets a depth of 32 instead.
    if (id != 37) turnBy(e, t);
  }
}

GM_EFF_WORK* gmPlyEffRevert(GM_PLY_WORK* p) {
  GM_EFF_WORK* e = gmEffSpawn(83, &p->obj);
  if (!e) return nullptr;
  install(e, p, nullptr, nullptr, 0.0f, -1);
  if (p->status & kGmPlyStCart) {
    // On the cart it stands where the cart is.
    e->obj.flags &= ~kGmObjFollowParent;
    e->obj.pos = GM_VEC3{p->cartMatrix.m[12], -p->cartMatrix.m[13], p->cartMatrix.m[14]};
  }
  return e;
}

GM_EFF_WORK* gmPlyEffSuperAura(GM_PLY_WORK* p) {
  if (!super(p)) return nullptr;
  GM_EFF_WORK* e = auraSpawn(p, 0);
  if (!e) return nullptr;
  install(e, p, auraBaseMain, nullptr, 0.0f, -1);
  e->obj.draw = fixedCameraDraw;
  // Applied once at the spawn so that hiding and the cart position are right before auraBaseMain
  // first runs.
  auraPlace(&e->obj, p, true);
  return e;
}
GM_EFF_WORK* gmPlyEffSuperAuraStand(GM_PLY_WORK* p) { return auraVariant(p, kAuraStand); }
GM_EFF_WORK* gmPlyEffSuperAuraRoll(GM_PLY_WORK* p) { return auraVariant(p, kAuraRoll); }
GM_EFF_WORK* gmPlyEffSuperAuraRun(GM_PLY_WORK* p) { return auraVariant(p, kAuraRun); }
GM_EFF_WORK* gmPlyEffSuperAuraAir(GM_PLY_WORK* p) { return auraVariant(p, kAuraAir); }

GM_EFF_WORK* gmPlyEffRollDust(GM_PLY_WORK* p) {
  if (ridingA(p) || onTornado(p)) return nullptr;
  const int32_t kind = gmPlyStageKind();
  GM_EFF_WORK* e = nullptr;
  int32_t variant = 0;
  // Variant 3 does not match the snow case, so the snow branch below marks its dust as 2. Out of
  // the water, rollDustMain would otherwise end and restart it on each run.
  if (p->mode & kGmPlyMdCoopHold) {
    variant = 3;
    if (gmStageNo == 7 && (p->status & kGmPlyStPush)) e = gmEffSpawn(57, &p->obj);
    else if (kind == 1) e = spawnZone(76, &p->obj);
    else if (snowCase(p)) e = spawnZone(37, &p->obj), variant = 2;
    else e = gmEffSpawn(142, &p->obj);
  } else if (gmPlyDeepUnderWater(p)) {
    variant = 1;
    e = kind == 8 ? spawnZone(30, &p->obj)
        : kind == 0 ? spawnZone(31, &p->obj)
        : kind == 1 ? spawnZone(33, &p->obj)
                    : gmEffSpawn(57, &p->obj);
  } else if (kind == 1) {
    e = spawnZone(71, &p->obj);
  } else if (snowCase(p)) {
    e = spawnZone(37, &p->obj), variant = 2;
  } else {
    e = gmEffSpawn(57, &p->obj);
  }
  if (!e) return nullptr;
  static const float off[3] = {-8, 16, 0};
  install(e, p, rollDustMain, off, 16.0f, -1);
  e->obj.word[0].i = variant;
  return e;
}

GM_EFF_WORK* gmPlyEffWaterRun(GM_PLY_WORK* p) {
  // Below ground speed 1 no splash starts, though one already running is not ended by slowness
  // alone.
  if (!gmPlyOnGround(p) || std::fabs(p->obj.groundSpeed) < 1.0f || gmWaterLevel == kGmWaterNone) return nullptr;
  if (gmPlyEffInSlot(p, kGmPlyEffWaterRun)) return nullptr;
  const int32_t band = std::fabs(p->obj.groundSpeed) >= 4.0f ? 1 : 0;
  const int32_t column = waterRunColumn(gmPlyStageKind(), band);
  if (column < 0) return nullptr;
  GM_EFF_WORK* e = spawnZone(column, &p->obj);
  if (!e) return nullptr;
  e->obj.task->destroy = slotDestroy;
  install(e, p, waterRunMain, nullptr, 0.0f, kGmPlyEffWaterRun);
  // It stays on the water line rather than at the parent offset.
  e->obj.flags &= ~kGmObjFollowParent;
  // Only y is set here; waterRunMain then takes x from the player and holds y on the line.
  e->obj.pos.y = float(gmWaterLevel);
  e->obj.word[0].i = band;
  return e;
}

GM_EFF_WORK* gmPlyEffRipple(GM_PLY_WORK* p) { return gmEffWaterLine(&p->obj.pos); }

// From here on, wrappers give each table row its public name. They return null when the row's pick
// refuses or the spawn fails.
GM_EFF_WORK* gmPlyEffBrakeDust(GM_PLY_WORK* p) { return plain(p, kPlainBrakeDust); }
GM_EFF_WORK* gmPlyEffBrakeSpray(GM_PLY_WORK* p) { return plain(p, kPlainBrakeSpray); }
GM_EFF_WORK* gmPlyEffTakeoff(GM_PLY_WORK* p) { return plain(p, kPlainTakeoff); }
GM_EFF_WORK* gmPlyEffBalance(GM_PLY_WORK* p) { return plain(p, kPlainBalance); }
GM_EFF_WORK* gmPlyEffRunSpray(GM_PLY_WORK* p) { return plain(p, kPlainRunSpray); }
GM_EFF_WORK* gmPlyEffTransform(GM_PLY_WORK* p) { return plain(p, kPlainTransform); }
GM_EFF_WORK* gmPlyEffDashHold(GM_PLY_WORK* p) { return plain(p, kPlainDashHold); }
GM_EFF_WORK* gmPlyEffDashCharge(GM_PLY_WORK* p) { return plain(p, kPlainDashCharge); }
GM_EFF_WORK* gmPlyEffPushBack(GM_PLY_WORK* p) { return plain(p, kPlainPushBack); }
GM_EFF_WORK* gmPlyEffWaterRunWake(GM_PLY_WORK* p) { return plain(p, kPlainWake); }
GM_EFF_WORK* gmPlyEffSwimTrail(GM_PLY_WORK* p) { return plain(p, kPlainSwimTrail); }
GM_EFF_WORK* gmPlyEffCarryPull(GM_PLY_WORK* p) { return plain(p, kPlainCarryPull); }
GM_EFF_WORK* gmPlyEffReaction1(GM_PLY_WORK* p) { return plain(p, kPlainReaction1); }
GM_EFF_WORK* gmPlyEffReaction2(GM_PLY_WORK* p) { return plain(p, kPlainReaction2); }
GM_EFF_WORK* gmPlyEffCoopPower(GM_PLY_WORK* p) { return plain(p, kPlainCoopPower); }

GM_EFF_WORK* gmPlyEffCoopRoll(GM_PLY_WORK* p) { return plain(p, kPlainCoopRoll); }
GM_EFF_WORK* gmPlyEffReaction3(GM_PLY_WORK* p) { return reaction3Pair(p); }
GM_EFF_WORK* gmPlyEffFlight(GM_PLY_WORK* p) { return plain(p, kPlainFlight); }
GM_EFF_WORK* gmPlyEffFlightTail(GM_PLY_WORK* p) { return plain(p, kPlainFlightTail); }
GM_EFF_WORK* gmPlyEffSwimBubbles(GM_PLY_WORK* p) { return plain(p, kPlainSwimBubbles); }
GM_EFF_WORK* gmPlyEffCoopSpark(GM_PLY_WORK* p) { return plain(p, kPlainCoopSpark); }
GM_EFF_WORK* gmPlyEffCoopBurst1(GM_PLY_WORK* p) { return plain(p, kPlainCoopBurst1); }
GM_EFF_WORK* gmPlyEffCoopBurst2(GM_PLY_WORK* p) { return plain(p, kPlainCoopBurst2); }

GM_EFF_WORK* gmPlyEffFlightCount(GM_PLY_WORK* p) {
  const int32_t flaps = partnerFlaps(p);
  GM_EFF_WORK* e = gmEffSpawn(flightCountId(flaps), &p->obj);
  if (!e) return nullptr;
  e->obj.dispFlags &= ~kFlightDispClear;
  install(e, p, flightCountMain, nullptr, 0.0f, -1);
  // Stores the count itself rather than the id, because flightCountMain ends the effect on any
  // change of the count.
  e->obj.word[0].i = flaps;
  return e;
}

GM_EFF_WORK* gmPlyEffCoopGlow(GM_PLY_WORK* p) {
  if (!lead(p)) return nullptr;
  GM_EFF_WORK* e = gmEffSpawn(154, &p->obj);
  if (!e) return nullptr;
  install(e, p, coopGlowMain, nullptr, 0.0f, -1);
  e->obj.scale = GM_VEC3{0.25f, 0.25f, 0.25f};
  return e;
}

// Starts an effect by its name, searching the table from the top. The result of the started
// function is dropped, so the caller cannot tell whether an effect appeared.
void gmPlyEffect(GM_PLY_WORK* p, const char* name) {
  struct NAMED {
    const char* name;
    GM_EFF_WORK* (*run)(GM_PLY_WORK*);
  };
  static const NAMED kNamed[] = {
      {"gmPlyEffStepWalk", gmPlyEffStepWalk}, {"gmPlyEffStepJog", gmPlyEffStepJog},
      {"gmPlyEffStepRun", gmPlyEffStepRun},   {"gmPlyEffRunSpray", gmPlyEffRunSpray},
      {"gmPlyEffBalance", gmPlyEffBalance},   {"gmPlyEffStepOffset", gmPlyEffStepOffset},
      {"gmPlyEffTopRun", gmPlyEffTopRun},     {"gmPlyEffDashRing", gmPlyEffDashRing},
      {"gmPlyEffSuperAuraRun", gmPlyEffSuperAuraRun}, {"gmPlyEffDashRelease", gmPlyEffDashRelease},
      {"gmPlyEffSuperSparkle", gmPlyEffSuperSparkle}, {"gmPlyEffFlight", gmPlyEffFlight},
      {"gmPlyEffFlightTail", gmPlyEffFlightTail}, {"gmPlyEffFlightCount", gmPlyEffFlightCount},
      {"gmPlyEffSwimBubbles", gmPlyEffSwimBubbles},
      // The run's afterimage is style 2; the run and jog motions keep the
      // rival's flame in mode 0 with its cue.
      {"gmPlyTrailEmit",
       [](GM_PLY_WORK* q) -> GM_EFF_WORK* {
         gmPlyTrailEmit(q, 2);
         // The trail creates no effect object here, so null is returned only to fit the table's
         // function type.
         return nullptr;
       }},
      {"gmPlyAttachBurner", [](GM_PLY_WORK* q) { return gmPlyAttachBurner(q, 0, 0, 1); }},
  };
  for (const NAMED& n : kNamed) {
    if (std::strcmp(n.name, name) == 0) {
      n.run(p);
      return;
    }
  }
  // A name that is not in the table starts nothing and is logged with the player's slot, or -1
  // without a player.
  plCallLog(std::string(name) + " " + std::to_string(p ? p->slot : -1));
}
