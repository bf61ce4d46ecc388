/*
 * Runs a tank of water that takes hold of the lead player, tips with the stick and breaks open,
 * together with the block at its entrance and the burst it leaves. The tank is a chain of steps
 * kept in its state pointer: wait, then ride and jump in turn, then drain and after, and a last
 * step that ends the object. The water level, the surface's draw switch, the quiet-water flag and
 * the lead's camera shift belong to the stage or the player, and tankEnd and tankDestroy put them
 * back between them. Models are read as each piece is created, so the set must be given before
 * that.
 */
#include "game/gimmicks/zone/gmGmkFluid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/objects/gmSolid.h"
#include "game/player/base/gmPlyInput.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

using TANK = GM_GMK_FLUID_TANK;

const GM_MODEL* gFluidSet = nullptr;
int32_t gFluidSetCount = 0;

constexpr int32_t kFluidZoneRow = 8;
constexpr int32_t kFluidDepthEntry = 18;
constexpr uint32_t kFluidDrawKey = 8;
constexpr uint32_t kFluidWaterKey = 9;
constexpr uint32_t kFluidQuietWater = 0x2000;  // stage flag: no splash as players meet the water
constexpr uint32_t kFluidNoFacing = 0x400000;
constexpr int32_t kFluidStickDead = 8192;
constexpr int32_t kFluidJumpState = 22;
constexpr int32_t kFluidHoldState = 127;
constexpr float kFluidSplashSpeed = 0.05f;
// The limits are 450 across until the tank bursts and 400 afterwards; 300 up or down holds in both
// cases.
constexpr float kFluidFar = 450.0f, kFluidFarY = 300.0f, kFluidFarAfter = 400.0f;

GM_OBJ_WORK* tObj(TANK* w) { return &w->so.obj; }

// The lead, when it exists.
GM_PLY_WORK* fluidLead() { return gmPlyOfSlot(0); }

// This is a box test with strict limits, not a radius: exactly 450 across still counts as near,
// while 301 up or down is far whatever the x.
bool fluidFar(const GM_OBJ_WORK* p, float x, float y, float farX) {
  return std::fabs(p->pos.x - x) > farX || std::fabs(p->pos.y - y) > kFluidFarY;
}

bool fluidCarried(const GM_PLY_WORK* p) { return (p->status & kGmPlyStCarried) != 0; }

void fluidCameraRoll(int32_t roll) {
  if (GM_CAMERA* c = gmCameraGet(0)) c->roll = roll;
}

// The water surface's draw-enable word; only on water stages and only when
// the surface task exists.
void fluidSurfaceDrawn(int on) {
  if (gmWaterIsStage(gmStageNo) && gmWater.surface) gmWater.surface->layer = on;
}

// ---- the plug ----

void plugFall(GM_OBJ_WORK* o) {
  const GM_PLY_WORK* p = fluidLead();
  if (p && fluidFar(&p->obj, o->pos.x, o->pos.y, kFluidFar)) o->flags |= kGmObjKill;
}

void fluidPlugWait(GM_OBJ_WORK* o) {
  const GM_PLY_WORK* p = fluidLead();
  if (!p || fluidCarried(p)) return;
  if (fluidFar(&p->obj, o->pos.x, o->pos.y, kFluidFar)) {
    o->flags |= kGmObjKill;
    return;
  }
  // The block spans x - 16 to x, so the lead's x must be more than 16 past its right edge. With
  // the plug at 500 it drops once the lead is beyond 516. Gravity was cleared at creation and
  // starts only here.
  if (p->obj.pos.x > o->pos.x + 16.0f) {
    o->moveFlags |= kGmMoveGravity;
    o->pos.y += 8.0f;
    o->main2 = plugFall;
  }
}

void plugDraw(GM_OBJ_WORK* o) {
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kFluidDrawKey);
  gmObjDraw(o);
}

// ---- the tank ----

void tankRide(TANK* w);
void tankJump(TANK* w);
void tankDrain(TANK* w);
void tankAfter(TANK* w);
void tankGone(TANK* w);

// The shift cancels the lead's own movement, so his x plus the shift stays at centreX - 180. With
// the centre at 1000, a lead at 900 gets -80 and one at 950 gets -130, both giving 820. It must be
// set again on each frame he moves.
void tankLook(TANK* w, GM_PLY_WORK* p) {
  p->cameraShift[0] = int16_t(std::trunc(w->centreX - 180.0f - p->obj.pos.x));
  p->cameraShift[1] = 0;
}

void tankLookOff(GM_PLY_WORK* p) {
  p->cameraShift[0] = p->cameraShift[1] = 0;
  gmCameraResetMargins();
}

// Takes a fifth off the roll per call: 100, 80, 64, 52. Integer division makes the cut 0 once the
// roll is within 4 of level, so it comes to rest there rather than at exactly 0.
void tankSettle(TANK* w) {
  w->roll -= w->roll / 5;
  fluidCameraRoll(w->roll);
}

// The end of the section; `release` floats the lead out. The hold never
// outlives the tank: a lead still held when the section ends from another
// step floats out too.
void tankEnd(TANK* w, bool release = false) {
  if (GM_PLY_WORK* p = fluidLead()) {
    tankLookOff(p);
    if (release || p->state == kFluidHoldState) gmGmkPly().fluidFloat(p);
  }
  gmWaterSetLevel(0, float(kGmWaterNone));
  w->state = tankGone;
}

// The start of Wait, Ride and Jump: a carried lead only lets the roll
// settle; a lead far away ends the section. True when the step goes on.
bool tankGuard(TANK* w, GM_PLY_WORK* p) {
  // Tested before the distance, so a carried lead may be far away without ending the section. The
  // tank is stopped too, or it would go on sliding at its last speed with nobody steering.
  if (fluidCarried(p)) {
    tankSettle(w);
    tObj(w)->speed.x = tObj(w)->speed.y = 0.0f;
    return false;
  }
  if (fluidFar(&p->obj, w->centreX, w->baseY, kFluidFar)) {
    tankEnd(w);
    return false;
  }
  return true;
}

// Shared by the first capture and by landing after a jump. The offsets are taken from centreX and
// baseY, which stay where creation put them while the tank itself slides.
void tankCapture(TANK* w, GM_PLY_WORK* p) {
  w->offsetX = p->obj.pos.x - w->centreX;
  w->offsetY = p->obj.pos.y - w->baseY;
  w->counter = 0;
  tObj(w)->speed.x = 0.0f;
  w->state = tankRide;
}

void tankWait(TANK* w) {
  GM_PLY_WORK* p = fluidLead();
  if (!p) return;
  if (fluidCarried(p) && float((int32_t(std::trunc(w->centreX)) / 64 - 3) * 64) > p->obj.pos.x)
    gmStageFlags |= kFluidQuietWater;
  if (!tankGuard(w, p)) return;
  // While the level set at creation stands, this line is the tank's own y: a tank at 500 sets 452,
  // and 452 + 48 is 500 again.
  if (p->obj.pos.y <= float(gmWaterLevel) + 48.0f) return;
  // Read before fluidHold takes over the lead, so his entry speed can carry the held point on by
  // five frames' worth: a speed of 4 moves it 20.
  const float speedBefore = p->obj.speed.x;
  tankCapture(w, p);
  // Chosen only here and not in tankCapture, so a landing after a jump keeps the direction in
  // which the tank must slide.
  w->side = tObj(w)->pos.x <= p->obj.pos.x ? 1 : 0;
  gmGmkPly().fluidHold(p);
  w->offsetX += speedBefore * 5.0f;
  tankLook(w, p);
  gmCameraSetMargins(10.0f, 10.0f, 10.0f);
}

// A bubble rising in the tank, kept out of the tank's wall.
void tankBubble(TANK* w) {
  GM_OBJ_WORK* o = tObj(w);
  GM_EFF_WORK* e = gmEffSpawnZone(10, o, kFluidZoneRow);
  if (!e) return;
  GM_OBJ_WORK* b = &e->obj;
  b->pos.z = gmDepthEntry(kFluidDepthEntry) + 96.0f;
  e->inst.drawKey = kFluidDrawKey;
  e->inst.camIndex = 6;
  b->word[2].i = 30;
  b->pos.x -= float(gmRand() % 20 * 20);
  b->pos.y -= float(gmRand() % 10 * 10);
  // The wall is snapped to 64-unit cells and must match f and g in gmGmkFluidTankQuads. With
  // centreX 1064 and baseY 500, cx is 960 and cy 576, so a bubble inside x 808 to 960 and y 384 to
  // 576 is moved to y 384.
  const float cx = float((int32_t(std::trunc(w->centreX)) - 96) / 64 * 64);
  const float cy = float(((int32_t(std::trunc(w->baseY)) + 64) / 64 + 1) * 64);
  if (cx - 152.0f < b->pos.x && b->pos.x < cx && cy - 192.0f < b->pos.y && b->pos.y < cy) b->pos.y = cy - 192.0f;
}

void tankBurst(TANK* w, GM_PLY_WORK* p) {
  GM_OBJ_WORK* o = tObj(w);
  p->obj.speed.x = w->side ? -16.0f : 16.0f;
  p->obj.pos.y = o->pos.y;
  p->obj.moveFlags |= kGmMoveNoMap;
  p->airTimer = 0.0f;
  if (p->mode & 0x4u)
    if (GM_PLY_WORK* other = gmPlyOtherPlayer(p)) other->airTimer = 0.0f;
  o->moveFlags |= kGmMoveNoMap;
  gmStageFlags |= kFluidQuietWater;
  // The burst inherits the tank's record flags and parameters; a tank without a record passes
  // flags of 0 and four zero bytes instead of reading through null.
  const GM_EVT_REC* rec = w->so.rec;
  const uint8_t none[4] = {};
  gmEvtSpawnObj(kGmGmkFluidBurstType, o->pos.x, o->pos.y + 16.0f, rec ? rec->flags : 0, rec ? rec->param : none, 0);
  gsSndPlayCue(nullptr, "Fluid2", 0);
  gmGmkRumble(0, 0x2000, 30.0f);
  tankLookOff(p);
  w->state = tankDrain;
}

void tankRide(TANK* w) {
  GM_PLY_WORK* p = fluidLead();
  if (!p || !tankGuard(w, p)) return;
  GM_OBJ_WORK* o = tObj(w);
  if (p->state == kFluidJumpState) {
    w->state = tankJump;
    o->speed.x = 0.0f;
    return;
  }
  // Leaving the ground means the tank has slid off its ledge. This comes after the jump test, so a
  // lead who has just jumped goes to tankJump first.
  if (!(o->moveFlags & kGmMoveGround)) {
    tankBurst(w, p);
    return;
  }
  const int32_t s = gmPlyStickStrength(p);
  // The count restarts whenever the stick returns to the dead zone. The cue therefore first plays
  // on the 19th held frame and the first bubble comes on the 29th, and neither happens at a count
  // of 0.
  w->counter = std::abs(s) <= kFluidStickDead ? 0 : w->counter + 1;
  if (s < -kFluidStickDead)
    w->roll = std::max(w->roll - kGmGmkFluidRollStep, -kGmGmkFluidRollLimit);
  else if (s > kFluidStickDead)
    w->roll = std::min(w->roll + kGmGmkFluidRollStep, kGmGmkFluidRollLimit);
  if (std::abs(w->roll) < kGmGmkFluidRollLimit) {
    if (w->counter % 20 == 19) gsSndPlayCue(nullptr, "Fluid1", 0);
    if (w->counter % 30 == 29) tankBubble(w);
  }
  // Only a roll toward the far side moves the tank: left for side 1, right for side 0. At full
  // roll right, 5461 >> 3 is 682, a speed of about 0.167, and 5461 >> 4 is 341, adding about 0.083
  // to the level.
  if ((w->roll < 0 && w->side == 1) || (w->roll > 0 && w->side == 0)) {
    o->speed.x = float(w->roll >> 3) / 4096.0f;
    gmWaterAddLevel(std::fabs(float(w->roll >> 4) / 4096.0f));
  }
  // The splash runs while the tank slides at 0.05 or more either way: one
  // made below that would be stopped in the same frame.
  if (std::fabs(o->speed.x) >= kFluidSplashSpeed) {
    if (!gmObjGet(w->splash))
      if (GM_EFF_WORK* e = gmEffSpawnZone(11, o, kFluidZoneRow)) w->splash = gmObjHandle(&e->obj);
  } else {
    if (GM_OBJ_WORK* e = gmObjGet(w->splash)) gmObjEffectStop(e);
    w->splash = {};
  }
  // The held point sinks with the water, at most half a unit a frame.
  const float target = std::min(w->baseY, float(gmWaterLevel) + 32.0f) - w->baseY;
  // The target is never below the base. With the level 48 above the base it is -16, so an offset
  // of 4 needs 40 frames to get there.
  w->offsetY += std::clamp(target - w->offsetY, -0.5f, 0.5f);
  // With this bit set the held point backs off against the facing, which the last roll set. The
  // 0.4 step outdoes the greatest drift, 1365 / 4096 or about 0.33 a frame.
  if (p->obj.moveFlags & 0x4u) {
    w->offsetX += (p->obj.dispFlags & kGmDispMirrorX) ? 0.4f : -0.4f;
  } else {
    if (w->roll < 0) p->obj.dispFlags |= kGmDispMirrorX;
    else if (w->roll > 0) p->obj.dispFlags &= ~kGmDispMirrorX;
    w->offsetX += float(w->roll / 4) / 4096.0f;
  }
  // The speed is the whole gap to the held point, so one full step of movement closes it. It
  // replaces whatever speed the lead had.
  p->obj.speed.x = w->centreX + w->offsetX - p->obj.pos.x;
  p->obj.speed.y = w->baseY + w->offsetY - p->obj.pos.y;
  fluidCameraRoll(w->roll);
  tankLook(w, p);
}

void tankJump(TANK* w) {
  GM_PLY_WORK* p = fluidLead();
  if (!p || !tankGuard(w, p)) return;
  GM_OBJ_WORK* o = tObj(w);
  // The roll swings 144 a frame away from the sliding side, four times the stick's step, and the
  // tank and level run back with it. For side 1 a roll of -2000 becomes -1856, b is about 3.52,
  // the speed 0.44 and the level change -0.22. At the roll limit b is 0 and both stop.
  w->roll = std::clamp(w->roll + (w->side ? 144 : -144), -kGmGmkFluidRollLimit, kGmGmkFluidRollLimit);
  const float b = float((kGmGmkFluidRollLimit - std::abs(w->roll)) * 4) / 4096.0f;
  o->speed.x = w->side ? b / 8.0f : -b / 8.0f;
  gmWaterAddLevel(-b / 16.0f);
  ++o->word[2].i;
  if (p->obj.moveFlags & kGmMoveGround) {
    o->word[2].i = 0;
    tankCapture(w, p);
    gmGmkPly().fluidHold(p);
    return;
  }
  fluidCameraRoll(w->roll);
  tankLook(w, p);
  if (!gmRingWork) return;
  for (GM_RING_LIST* list : {&gmRingWork->placed, &gmRingWork->lost})
    for (GM_RING* r = list->first; r; r = r->newer) {
      // Applied on each airborne frame, so a sideways speed of 8 falls to 4, then 2, while the
      // other component is pinned at 1.
      r->speed[0] *= 0.5f;
      r->speed[1] = 1.0f;
    }
}

void tankDrain(TANK* w) {
  GM_PLY_WORK* p = fluidLead();
  if (!p) return;
  if (fluidCarried(p)) {
    tankSettle(w);
    return;
  }
  if (fluidFar(&p->obj, w->centreX, w->baseY, kFluidFarAfter)) {
    tankEnd(w);
    return;
  }
  gmWaterAddLevel(0.001f);
  fluidCameraRoll(w->roll);
  // Past the centre the throw proper begins. Map collision, switched off by tankBurst, comes back
  // here together with gravity. Under this acceleration alone a speed of 16 would be used up in
  // about 73 frames.
  if (p->obj.pos.x > w->centreX) {
    p->obj.speed.x = 16.0f;
    p->obj.accel.x = -0.21875f;
    p->obj.moveFlags = (p->obj.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
    tankLookOff(p);
    w->state = tankAfter;
  }
}

void tankAfter(TANK* w) {
  GM_PLY_WORK* p = fluidLead();
  if (!p) return;
  if (fluidCarried(p)) {
    tankSettle(w);
    return;
  }
  if (fluidFar(&p->obj, w->centreX, w->baseY, kFluidFarAfter)) tankEnd(w, true);
}

// The tank goes once the water it set is gone.
void tankGone(TANK* w) {
  // tankDestroy switches the stage's water surface back on, so killing the tank sooner would let
  // that surface draw while the tank's level still stood.
  if (gmWaterLevel == kGmWaterNone) tObj(w)->flags |= kGmObjKill;
}

void tankDraw(GM_OBJ_WORK* o) {
  TANK* w = gmGmkWork<TANK>(o);
  // The hidden flag leaves out only the water quads; the model still goes to gmObjDraw. The two
  // use different draw keys, so the key has to be set again before the model.
  if (!(o->dispFlags & kGmDispHidden)) {
    gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kFluidWaterKey);
    const GM_GMK_FLUID_QUADS q =
        gmGmkFluidTankQuads(o->pos.x, o->pos.y, w->centreX, w->baseY, gmCameraViewWidth(), gmCameraViewHeight());
    for (const auto& r : q.q) gmWaterDrawQuad(r[0], r[1], r[2], r[3]);
  }
  gmDrawSetCameraIdx(gmObjSys.camIndex, gmObjSys.camMode, kFluidDrawKey);
  gmObjDraw(o);
}

void tankDestroy(GS_TASK_HEAD* head) {
  fluidSurfaceDrawn(1);
  gmStageFlags &= ~kFluidQuietWater;
  gmStageObjRelease(head);
}

// ---- the burst ----

void burstSpin(GM_OBJ_WORK* o) { o->angle[2] = uint16_t(o->angle[2] + 384); }

void burstMain(GM_OBJ_WORK* o) {
  // Counting down from 60, the first frame gives an opacity of 59/60 and the last one written is
  // 1/60. The frame that reaches 0 drops this step, so the count goes no lower.
  if (--o->word[2].i <= 0) {
    o->dispFlags |= kGmDispHeld;
    o->main2 = nullptr;
    return;
  }
  if (o->model) o->model->colorMul[3] = float(o->word[2].i) / 60.0f;
}

// The pieces' common create: the first two standard boxes off, model n of
// the fluid set.
template <class W>
W* fluidObjCreate(GM_EVT_REC* rec, float x, float y, int32_t model, const GM_GMK_CREATE& create = {}) {
  W* w = gmGmkCreate<W>(rec, x, y, create);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkBoxOff(o, 0);
  gmGmkBoxOff(o, 1);
  gmGmkAttachModel(o, &w->model, gFluidSet, gFluidSetCount, model, -1);
  return w;
}

void fluidMargins(GM_OBJ_WORK* o, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  o->viewLeftIn = left;
  o->viewTopIn = top;
  o->viewRightOut = right;
  o->viewBottomOut = bottom;
}

}  // namespace

void gmGmkFluidSetModels(const GM_MODEL* set, int32_t count) {
  // Only the pointer is kept, so the array must outlive the creation of the pieces that use it. A
  // null set forces the count to 0, whatever was passed.
  gFluidSet = set;
  gFluidSetCount = set ? count : 0;
}

GM_GMK_FLUID_QUADS gmGmkFluidTankQuads(float x, float y, float cx, float by, float w, float h) {
  // The cell edges are in world units, but g is negated because drawing has y up. For centreX 1064
  // and baseY 500, f is 960 and g is -576, the negative of tankBubble's cy. Four quads are fixed
  // around the tank's walls; the first follows the sliding x.
  const float f = float((int32_t(std::trunc(cx)) - 96) / 64 * 64);
  const float g = float((int32_t(std::trunc(by)) + 64) / 64 * -64 - 64);
  const float ww = w + 256.0f, hh = h + 256.0f;
  return GM_GMK_FLUID_QUADS{{
      {x, hh - y, x + ww, -y - hh},
      {f, hh - by, cx + ww, g + 96.0f},
      {cx - ww, g, cx + ww, g - hh},
      {f - 152.0f - ww, hh - by, f - 152.0f, g},
      {f + 64.0f, g + 96.0f, f + 64.0f + ww, g},
  }};
}

GM_OBJ_WORK* gmGmkFluidPlugCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // Map collision on, and the move step for the fall.
  auto* w = fluidObjCreate<GM_GMK_FLUID_PLUG>(rec, x, y, 0,
                                              GM_GMK_CREATE{.moveSet = 0, .moveClear = kGmMoveGravity | kGmMoveNoMap});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  o->dispFlags |= kFluidNoFacing;
  fluidMargins(o, -16, 0, 0, 14);
  o->pos.z = gmDepthEntry(kFluidDepthEntry) + 64.0f;
  GM_SOLID& s = w->so.solid;
  s.owner = o;
  s.width = 16;
  s.height = 32;
  s.boxLeft = -16;
  s.boxTop = -32;
  gmGmkSolidBlock(&s);
  if (o->model) o->model->drawKey = kFluidDrawKey;
  o->draw = plugDraw;
  o->main2 = fluidPlugWait;
  return o;
}

GM_OBJ_WORK* gmGmkFluidTankCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  const GM_PLY_WORK* lead = fluidLead();
  // The lead must be at least 128 to the left: for a tank at 1000, at 872 or less. Refusing comes
  // before anything is made, since creation takes over the stage's water level and surface at
  // once.
  if (!lead || lead->obj.pos.x > x - 128.0f) return nullptr;
  TANK* w = fluidObjCreate<TANK>(rec, x, y, 1, GM_GMK_CREATE{.moveSet = 0, .moveClear = kGmMoveNoMap});
  if (!w) return nullptr;
  GM_OBJ_WORK* o = tObj(w);
  w->centreX = x + 64.0f;
  w->baseY = y;
  o->speed.x = 0.0f;
  o->flags |= kGmObjNoCull;
  o->dispFlags |= kFluidNoFacing;
  fluidMargins(o, 0, 0, 32, 16);
  o->pos.z = gmDepthEntry(kFluidDepthEntry) + 64.0f;
  o->moveFlags |= kGmMoveGravity;
  if (o->model) o->model->drawKey = kFluidDrawKey;
  o->draw = tankDraw;
  o->task->destroy = tankDestroy;
  w->state = tankWait;
  o->main2 = gmGmkRunState<TANK>;
  gmWaterSetLevel(0, std::trunc(y) - 48.0f);
  fluidSurfaceDrawn(0);
  return o;
}

GM_OBJ_WORK* gmGmkFluidBurstCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  auto* w = fluidObjCreate<GM_GMK_FLUID_BURST>(rec, x, y, 2);
  if (!w) return nullptr;
  GM_OBJ_WORK* o = &w->so.obj;
  if (o->model) {
    gmGmkBindSlotMatAnims(o->model, kGmGmkFluidBurstAnimSlot);
    gmGmkSelectMatAnim(o->model, 0);
    o->model->flags |= 0x800000u;  // drawn with its opacity
    o->model->colorMul[3] = 1.0f;
  }
  // Assigned whole rather than added, so move flags left by the common create are dropped.
  o->moveFlags = kGmMoveNoMoveCb | kGmMoveNoMap;
  o->dispFlags = (o->dispFlags & ~(kGmDispLoop | kGmDispEnded)) | kFluidNoFacing | kGmDispRenderState;
  o->pos.z = gmDepthEntry(4) + 64.0f;
  o->word[2].i = 60;
  o->move = nullptr;
  o->main2 = burstMain;
  // The pieces: one flying off and spinning, one splash where it burst.
  if (GM_EFF_WORK* e = gmEffSpawnZone(52, o, kFluidZoneRow)) {
    GM_OBJ_WORK* piece = &e->obj;
    // Cleared so that the piece flies on its own speed instead of staying with the burst, which
    // does not move.
    piece->flags &= ~kGmObjFollowParent;
    piece->pos = GM_VEC3{o->pos.x, o->pos.y - 32.0f, o->pos.z + 32.0f};
    piece->moveFlags = kGmMoveGravity | kGmMoveNoMap;
    piece->speed = GM_VEC3{12.0f, 3.0f, 0.0f};
    piece->accel = GM_VEC3{-0.3359375f, 0.0f, 0.0f};
    piece->main2 = burstSpin;
  }
  if (GM_EFF_WORK* e = gmEffSpawnZone(53, o, kFluidZoneRow))
    e->obj.pos = GM_VEC3{o->pos.x, o->pos.y - 16.0f, o->pos.z + 32.0f};
  return o;
}
