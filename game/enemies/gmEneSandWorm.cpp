/*
 * Runs a repeating cycle: wait hidden, rise, attack, sink, wait again. The hidden wait uses the
 * object timer, while the later states watch the motion's frame number, so their timing follows
 * the motion's speed. wormShove, run on each step of wormAttack and wormAttackEnd, turns on either
 * the attack box or the solid block; both are off again before the worm sinks.
 */
#include "game/enemies/gmEneSandWorm.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmSolid.h"
#include "game/player/moves/gmPlyAirStates.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kWormNoLockOn = 0x8000;
constexpr int32_t kWormHeadNode = 7;
constexpr float kWormShoveReach = 56.0f;
constexpr float kWormHoldReach = 64.0f;
// The four yaws by placement bits 0 and 1: 310, 230, 50 and 130 degrees.
constexpr uint16_t kWormYaw[4] = {56434, 9102, 41870, 23666};

GM_ENE_SANDWORM* worm(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_SANDWORM*>(o); }

void wormSolidOff(GM_OBJ_WORK* o) { gmStageObj(o)->solid.flags |= kGmSolidDisabled; }

void wormHidden(GM_OBJ_WORK* o);
void wormRise(GM_OBJ_WORK* o);
void wormRise2(GM_OBJ_WORK* o);
void wormAttack(GM_OBJ_WORK* o);
void wormAttackEnd(GM_OBJ_WORK* o);
void wormSink(GM_OBJ_WORK* o);

void wormHiddenEnter(GM_OBJ_WORK* o, int32_t delay) {
  gmEneSetMotionByFacing(0, 0, o);
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  wormSolidOff(o);
  o->timer = float(delay);
  o->main2 = wormHidden;
}

// The object layer counts the timer down before the state runs.
void wormHidden(GM_OBJ_WORK* o) {
  if (o->timer > 0.0f) return;
  o->timer = 0.0f;
  gmEneSetMotionByFacing(1, 1, o);
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  wormSolidOff(o);
  if (o->model) {
    const GM_OBJ_WORK* p1 = gmPlayerObjects[0];
    // Only player slot 0 is looked at. In motions 21 and 22 the worm plays at 1.5, so frame 30
    // comes after about 20 steps instead of 30.
    const int32_t m = p1 ? gmPlyWork(const_cast<GM_OBJ_WORK*>(p1))->motion : -1;
    o->model->motionSpeed[0] = (m == 21 || m == 22) ? 1.5f : 1.0f;
  }
  o->main2 = wormRise;
}

// Dust 68 or 69 at the head, on the worm's height, with dust 70 on it; both
// run out after `life` frames.
void wormDust(GM_OBJ_WORK* o, int32_t id, float life) {
  const GM_VEC3 head = gmEneNodePos(o, kWormHeadNode);
  GM_EFF_WORK* eff = gmEffSpawnExt(id, nullptr);
  if (!eff) return;
  // Only x and z come from the head; the height is 16 above the worm's own position however far
  // the head has risen.
  eff->obj.pos = GM_VEC3{head.x, o->pos.y - 16.0f, head.z + 24.0f};
  eff->obj.timer = life;
  eff->obj.main2 = gmEneEffectTimeout;
  if (GM_EFF_WORK* top = gmEffSpawnExt(70, &eff->obj)) {
    gmEffAddOffset(top, 0.0f, 0.0f, 8.0f);
    top->obj.timer = life;
    top->obj.main2 = gmEneEffectTimeout;
  }
}

// Throws a player who cannot be hurt clear of the worm; a player in the
// co-op hold instead keeps the worm solid while it stays 64 away.
void wormShove(GM_OBJ_WORK* o) {
  for (int s = 0; s < 2; ++s) {
    GM_OBJ_WORK* p = gmPlayerObjects[s];
    if (!p) continue;
    GM_PLY_WORK* ply = gmPlyWork(p);
    if ((ply->status & 0x400) || ply->state == 33 || ply->state == 31) continue;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (ply->mode & 0x400) {
      // A held player nearer than 64 ends the loop and the attack box goes on. At 64 or more the
      // worm turns solid and returns at once, leaving the attack box as it was and the next slot
      // unchecked.
      if (d < kWormHoldReach) break;
      gmStageObj(o)->solid.flags &= ~kGmSolidDisabled;
      return;
    }
    const bool unhurtable = (ply->status & 0x4000) || ply->hurtTimer > 0.0f || ply->invincibleTimer > 0.0f;
    if (!unhurtable || d > kWormShoveReach) continue;
    ply->springTimer = 60.0f;
    ply->status |= 0x20;
    if (ply->state == 0) gmPlyRebound(p);
    p->moveFlags |= 0x10;
    // Away from the worm, and upward because y grows downward; a player at exactly the worm's x
    // goes right.
    p->speed.x = o->pos.x > p->pos.x ? -2.0f : 2.0f;
    p->speed.y = -3.0f;
    gmPlySetMotion(ply, 36);
  }
  // Reached when no held player kept the worm solid, so this also undoes the solid state of an
  // earlier step.
  gmEneBoxActive(o, kGmEneBoxAttack, true);
  wormSolidOff(o);
}

void wormRise(GM_OBJ_WORK* o) {
  if (gmEneMotionFrame(o) < 5.0f) return;
  wormDust(o, 68, 70.0f);
  gsSndPlayCue(o->cue, "SandWorm01", 0);
  o->main2 = wormRise2;
}

void wormRise2(GM_OBJ_WORK* o) {
  if (gmEneMotionFrame(o) >= 30.0f) o->main2 = wormAttack;
}

void wormAttack(GM_OBJ_WORK* o) {
  wormShove(o);
  if (gmEneMotionFrame(o) < 70.0f) return;
  wormDust(o, 69, 50.0f);
  o->main2 = wormAttackEnd;
}

void wormAttackEnd(GM_OBJ_WORK* o) {
  wormShove(o);
  if (gmEneMotionFrame(o) < 80.0f) return;
  // wormShove has just turned one of the two on, so both are switched off after it.
  wormSolidOff(o);
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  o->main2 = wormSink;
}

void wormSink(GM_OBJ_WORK* o) {
  if (gmEneMotionEnded(o)) wormHiddenEnter(o, worm(o)->repeatDelay);
}

const GM_ENE_STATE_NAME kWormStates[] = {{wormHidden, "SandWormHidden"}, {wormRise, "SandWormRise"},
                                         {wormRise2, "SandWormRise2"},   {wormAttack, "SandWormAttack"},
                                         {wormAttackEnd, "SandWormAttackEnd"}, {wormSink, "SandWormSink"}};

}  // namespace

void gmEneEffectTimeout(GM_OBJ_WORK* eff) {
  if (eff->timer > 0.0f) return;
  eff->timer = 0.0f;
  gmObjEffectStop(eff);
  // Replacing the step makes the stop above happen once.
  eff->main2 = gmObjKillAfterMotion;
}

GM_OBJ_WORK* gmEneSandWormCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  gmEneStateNamesAdd(kWormStates, int32_t(sizeof(kWormStates) / sizeof(kWormStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_SANDWORM), {kGmEneSandWormMotionSlot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  GM_ENE_SANDWORM* w = worm(o);
  o->pos.z = gmDepthEntry(22);
  gmEneBoxOn(o, kGmEneBoxAttack, -48, -96, 48, 0);
  gmEneBoxActive(o, kGmEneBoxAttack, false);
  gmEneBoxActive(o, kGmEneBoxBody, false);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  e->so.stageFlags |= kWormNoLockOn;
  GM_SOLID& s = e->so.solid;
  s.owner = o;
  // The block spans -40 to 40 across and -64 to 64 in height around the position, and stays
  // disabled until wormShove enables it.
  s.boxLeft = -40;
  s.boxTop = -64;
  s.width = 80;
  s.height = 128;
  s.flags |= kGmSolidNoOwnerAngle | kGmSolidDisabled;
  o->moveFlags = (o->moveFlags & ~kGmMoveGravity) | kGmMoveNoMap | kGmMoveNoMoveCb;
  const GM_ENE_PARAMS p = gmEneParams(rec);
  w->repeatDelay = p.p1;
  o->angle[1] = kWormYaw[p.flags & 0x3];
  gmEneSnmInit(o, &w->snm, 16);
  gmEneNodePos(o, kWormHeadNode);
  // p0 delays the first rise and p1 the later ones; with 0 the rise motion starts on the first
  // step.
  wormHiddenEnter(o, p.p0);
  return o;
}
