/*
 * Runs two kinds of core and their circling satellites as step functions held in main2. A core
 * owns the orbit's spin and radius; each attached satellite finds its core through the parent
 * handle and places itself from that orbit. For the Unides, control also flows back: a satellite
 * at the bottom of the circle starts the core's pulse or launches itself and lowers the core's
 * count. The core waits for that count to reach zero before it leaves.
 */
#include "game/enemies/gmEneUnides.h"

#include <algorithm>

#include "game/manager/base/gmDepth.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEvtMgr.h"
#include "graphics/qxMath.h"

namespace {

constexpr uint32_t kUniNoLockOn = 0x8000;
// Squared to compare directly with gmEneDistSqToPlayer. At exactly 96 units the player is still
// out of range.
constexpr int32_t kUniWakeDistSq = 9216;  // 96 x 96
// About one degree in 16-bit angle units, so a full circle takes about 360 steps.
constexpr int32_t kUniSpin = 182;
constexpr float kUniNear = 17.5f;
constexpr float kUniFar = 35.5f;
constexpr int32_t kUniPhase = 120;
constexpr float kUniPulseStep = 0.07f;
constexpr float kUniSatSpeed = 1.0f;
constexpr float kUniLeaveSpeed = 0.375f;
constexpr int32_t kUniLeaveDelay = 60;

// These casts hold only while the enemy work stays the first member of each struct.
GM_ENE_UNIDES* unides(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_UNIDES*>(o); }
GM_ENE_UNIUNI* uniuni(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_UNIUNI*>(o); }
GM_ENE_UNI_SAT* sat(GM_OBJ_WORK* o) { return reinterpret_cast<GM_ENE_UNI_SAT*>(o); }
// Both cores keep the orbit right after the enemy work.
GM_ENE_UNI_ORBIT& orbitOf(GM_OBJ_WORK* core) { return unides(core)->orbit; }

// Facing sets the sense of rotation, so a left-facing and a right-facing core turn their
// satellites opposite ways.
int32_t uniSpinStep(GM_OBJ_WORK* o, int32_t step) { return gmEneFacesLeft(o) ? step : -step; }

void unidesWatch(GM_OBJ_WORK* o);
void unidesAttack(GM_OBJ_WORK* o);
void unidesLeave(GM_OBJ_WORK* o);
void uniuniStep(GM_OBJ_WORK* o);
void satOrbit(GM_OBJ_WORK* o);
void satFly(GM_OBJ_WORK*) {}

void unidesWatch(GM_OBJ_WORK* o) {
  unides(o)->orbit.spin += uniSpinStep(o, kUniSpin);
  if (gmEneDistSqToPlayer(o) >= kUniWakeDistSq) return;
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~0x4u;
  o->main2 = unidesAttack;
}

// One swell past 1.4, a shrink and a swell over 11 frames each, then back
// down to 1.0.
void unidesPulse(GM_ENE_UNIDES* u) {
  // A count of 1 is the starting swell: from 1.0 in steps of 0.07 it passes 1.4 on the sixth, at
  // 1.42. Eleven steps down then reach about 0.65, and eleven up return to about 1.42.
  if (u->pulseCount == 1) {
    u->pulseScale += kUniPulseStep;
    if (u->pulseScale > 1.4f) u->pulseCount = 2;
  } else if (u->pulseCount >= 2 && u->pulseCount <= 12) {
    u->pulseScale -= kUniPulseStep;
    ++u->pulseCount;
  } else if (u->pulseCount >= 13 && u->pulseCount <= 23) {
    u->pulseScale += kUniPulseStep;
    ++u->pulseCount;
  } else if (u->pulseScale > 1.0f) {
    u->pulseScale -= kUniPulseStep;
  } else {
    // Stored exactly because unidesAttack compares the scale with 1.0f, which the float steps may
    // miss. A core at rest, with count 0, also lands in this branch.
    u->pulseScale = 1.0f;
    u->pulsing = 0;
    u->pulseCount = 0;
  }
}

void unidesAttack(GM_OBJ_WORK* o) {
  GM_ENE_UNIDES* u = unides(o);
  // The spin is held during the pulse, so the satellite that started it is still at the bottom
  // when the pulse ends.
  if (!u->pulsing) u->orbit.spin += uniSpinStep(o, kUniSpin);
  u->attacking = 1;
  unidesPulse(u);
  o->scale = GM_VEC3{u->pulseScale, u->pulseScale, u->pulseScale};
  // Satellites lower the count as they launch. A core that got none at creation leaves on its
  // first attack step.
  if (u->satellites != 0 || u->pulseScale != 1.0f) return;
  o->dispFlags |= kGmDispLoop;
  o->moveFlags &= ~0x4u;
  u->leaveTimer = kUniLeaveDelay;
  o->main2 = unidesLeave;
}

// Sixty calls count the timer down with the core at rest; the next one sets the drift speed. No
// further state follows.
void unidesLeave(GM_OBJ_WORK* o) {
  GM_ENE_UNIDES* u = unides(o);
  if (u->leaveTimer > 0) {
    --u->leaveTimer;
    return;
  }
  o->speed.x = gmEneFacesLeft(o) ? -kUniLeaveSpeed : kUniLeaveSpeed;
}

void uniuniStep(GM_OBJ_WORK* o) {
  GM_ENE_UNIUNI* u = uniuni(o);
  o->speed.x = gmEneFacesLeft(o) ? -kUniLeaveSpeed : kUniLeaveSpeed;
  // While the wide radius is the target the core stands still and its satellites turn at half
  // rate.
  if (u->radiusTarget != kUniNear) {
    u->orbit.spin += uniSpinStep(o, kUniSpin / 2);
    o->speed.x = 0.0f;
  } else {
    u->orbit.spin += uniSpinStep(o, kUniSpin);
  }
  float& r = u->orbit.radius;
  // A widening that starts from speed 0 covers the 18 units in about 36 steps, gaining 0.03 a
  // step. Closing starts at 1.0 and slows to 0.1, taking about 95. Both fit in a 120-step phase.
  if (r < u->radiusTarget) {
    r = std::min(r + u->radiusSpeed, u->radiusTarget);
    u->radiusSpeed += 0.03f;
  }
  if (r > u->radiusTarget) {
    r = std::max(r - u->radiusSpeed, u->radiusTarget);
    u->radiusSpeed = std::max(u->radiusSpeed - 0.05f, 0.1f);
  }
  if (u->phaseTimer > 0) --u->phaseTimer;
  if (u->phaseTimer > 0) return;
  // Exact float tests work here because the target is only ever assigned these two constants.
  if (u->radiusTarget == kUniNear) {
    u->phaseTimer = kUniPhase;
    u->radiusSpeed = 0.0f;
    u->radiusTarget = kUniFar;
  } else if (u->radiusTarget == kUniFar) {
    u->phaseTimer = kUniPhase;
    u->radiusSpeed = 1.0f;
    u->radiusTarget = kUniNear;
  }
}

// The launch test at the bottom of the orbit: the first satellite there
// arms the core and starts its pulse; once armed and done pulsing, each
// satellite there flies off in the core's facing.
void satLaunchTest(GM_OBJ_WORK* o, GM_OBJ_WORK* core, int32_t attacking, int32_t armedOrLaunch, float offsetY) {
  GM_ENE_UNIDES* u = unides(core);
  // 0.98 of the radius is a window of about 11 degrees either side of the bottom. Satellites sit a
  // quarter turn apart, so two cannot be in it together.
  if (!attacking || offsetY < 0.98f * u->orbit.radius || u->pulsing) return;
  if (!armedOrLaunch) {
    u->pulseCount = 1;
    u->armed = 1;
    u->pulsing = 1;
    return;
  }
  --u->satellites;
  // Cutting the link frees the satellite from its core's fate. satFly is empty, so the speed set
  // below is left as it is.
  o->parent = GM_OBJ_HANDLE{};
  o->main2 = satFly;
  o->speed.x = gmEneFacesLeft(core) ? -kUniSatSpeed : kUniSatSpeed;
}

void satOrbit(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* core = gmObjGet(o->parent);
  if (!core) return;
  const GM_VEC3 off = gmEneUniSatOffset(orbitOf(core), sat(o)->satIndex);
  o->pos.x = core->pos.x + off.x;
  o->pos.y = core->pos.y + off.y;
  o->pos.z = gmDepthEntry(24);
  // This test must come before the unides() reads below: on a Uniuni the attacking field would
  // fall on its satellite count.
  if (core->main2 == uniuniStep) {
    // The Uniuni's launch flag stands where the Unides keeps its armed
    // flag; nothing sets it, and it has no attack phase.
    return;
  }
  satLaunchTest(o, core, unides(core)->attacking, unides(core)->armed, off.y);
}

const GM_ENE_STATE_NAME kUniStates[] = {{unidesWatch, "UnidesWatch"}, {unidesAttack, "UnidesAttack"},
                                        {unidesLeave, "UnidesLeave"}, {uniuniStep, "UniuniStep"},
                                        {satOrbit, "UniSatOrbit"},    {satFly, "UniSatFly"}};

void uniFlying(GM_OBJ_WORK* o) {
  o->pos.z = gmDepthEntry(24);
  o->moveFlags = (o->moveFlags & ~(kGmMoveGravity | 0x4u)) | kGmMoveNoMap;
  o->dispFlags |= kGmDispLoop;
  o->speed = GM_VEC3{0.0f, 0.0f, 0.0f};
}

// The satellite count goes back through a pointer because the two core structs keep it at
// different offsets.
GM_OBJ_WORK* uniCoreCreate(GM_EVT_REC* rec, float x, float y, uint32_t size, int32_t slot, uint16_t satType,
                           int32_t* satellites) {
  gmEneStateNamesAdd(kUniStates, int32_t(sizeof(kUniStates) / sizeof(kUniStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, size, {slot, 0});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  uniFlying(o);
  gmEneBoxOn(o, kGmEneBoxAttack, -8, 0, 8, 16);
  gmEneBoxOn(o, kGmEneBoxBody, -16, -8, 16, 16);
  gmEneBoxOn(o, kGmEneBoxSearch, -19, -16, 19, 16);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  if (gmEneParams(rec).flags & 0x1) {
    gmEneSetFacesLeft(o, false);
    o->angle[1] = 0xE001;
  } else {
    gmEneSetFacesLeft(o, true);
    o->angle[1] = 0x1FFF;
  }
  GM_ENE_UNI_ORBIT& orbit = orbitOf(o);
  // The tilt of nearly a quarter turn stands the circle upright, so satellites pass above and
  // below the core.
  orbit = GM_ENE_UNI_ORBIT{0x3FFF, 0, 0, kUniNear};
  *satellites = 0;
  const uint8_t none[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < kGmEneUniSatellites; ++i) {
    GM_OBJ_WORK* s = gmEvtSpawnObj(satType, o->pos.x, o->pos.y, 0, none, 0);
    // A failed spawn leaves a gap in the circle. The index still advances and only real satellites
    // are counted, so the Unides can still reach zero.
    if (!s) continue;
    sat(s)->satIndex = i;
    s->parent = gmObjHandle(o);
    ++*satellites;
  }
  return o;
}

GM_OBJ_WORK* uniSatCreate(GM_EVT_REC* rec, float x, float y, int32_t slot, int16_t ax0, int16_t ay0, int16_t ax1,
                          int16_t ay1) {
  gmEneStateNamesAdd(kUniStates, int32_t(sizeof(kUniStates) / sizeof(kUniStates[0])));
  GM_ENE_WORK* e = gmEneCreateKind(rec, x, y, sizeof(GM_ENE_UNI_SAT), {slot, 1});
  if (!e) return nullptr;
  GM_OBJ_WORK* o = gmEneObj(e);
  gmEneBoxOn(o, kGmEneBoxAttack, ax0, ay0, ax1, ay1);
  gmEneBoxOn(o, kGmEneBoxSearch, -19, 0, 19, 32);
  gmEneBoxActive(o, kGmEneBoxSearch, false);
  e->so.stageFlags |= kUniNoLockOn;
  o->dispFlags |= kGmDispNoFacing;
  uniFlying(o);
  o->main2 = satOrbit;
  return o;
}

}  // namespace

GM_VEC3 gmEneUniSatOffset(const GM_ENE_UNI_ORBIT& orbit, int32_t satIndex) {
  // Example: index 1 with spin 0 gives 0x3FFF, nearly a quarter turn. With the cores' tilt, y
  // comes out near +radius, which is the bottom.
  const QX_ANGLE a = (satIndex * 0x3FFF + orbit.spin) % 0xFFFF;
  const float r = orbit.radius;
  // About y.
  float x = r * qxCosAngle(a);
  float y = 0.0f;
  float z = -r * qxSinAngle(a);
  // About z.
  const float cr = qxCosAngle(orbit.orbitRoll), sr = qxSinAngle(orbit.orbitRoll);
  // The old x is still needed for y on the next line, hence the temporary.
  const float x2 = x * cr - y * sr;
  y = x * sr + y * cr;
  x = x2;
  // About x.
  const float ct = qxCosAngle(orbit.orbitTilt), st = qxSinAngle(orbit.orbitTilt);
  const float y2 = y * ct - z * st;
  z = y * st + z * ct;
  return GM_VEC3{x, y2, z};
}

GM_OBJ_WORK* gmEneUnidesCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  int32_t count = 0;
  GM_OBJ_WORK* o = uniCoreCreate(rec, x, y, sizeof(GM_ENE_UNIDES), kGmEneUnidesMotionSlot, kGmEneUnidesSatType, &count);
  if (!o) return nullptr;
  GM_ENE_UNIDES* u = unides(o);
  u->satellites = count;
  u->armed = u->attacking = u->pulseCount = u->pulsing = u->leaveTimer = 0;
  u->pulseScale = 1.0f;
  o->main2 = unidesWatch;
  return o;
}

GM_OBJ_WORK* gmEneUniuniCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  int32_t count = 0;
  GM_OBJ_WORK* o = uniCoreCreate(rec, x, y, sizeof(GM_ENE_UNIUNI), kGmEneUniuniMotionSlot, kGmEneUniuniSatType, &count);
  if (!o) return nullptr;
  GM_ENE_UNIUNI* u = uniuni(o);
  u->satellites = count;
  u->radiusTarget = kUniFar;
  u->radiusSpeed = 1.0f;
  u->launch = 0;
  // The first step widens the radius from 17.5 to 18.5, then the timer runs out and the target
  // flips to near, so the Uniuni starts with a close, moving phase.
  u->phaseTimer = 1;
  o->main2 = uniuniStep;
  return o;
}

GM_OBJ_WORK* gmEneUnidesSatCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return uniSatCreate(rec, x, y, kGmEneUnidesMotionSlot, -6, -4, 6, 8);
}

GM_OBJ_WORK* gmEneUniuniSatCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  return uniSatCreate(rec, x, y, kGmEneUniuniMotionSlot, -4, -4, 4, 4);
}
