#include "game/gimmicks/sky/gmGmkMetalAttack.h"

#include <algorithm>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/kyTrail.h"
#include "game/enemies/gmEneDawson.h"
#include "game/enemies/gmEneMetalUnit.h"
#include "game/gimmicks/common/gmGmkHooks.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmRand.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxTexture.h"

namespace {

// Zone effects of the attacks (columns of the machine's zone row).
constexpr int32_t kMetalBombColumn = 6;
constexpr int32_t kMetalBlastColumn = 9;
constexpr int32_t kMetalBayWarnColumn = 10;
constexpr int32_t kMetalBayFlashColumn = 11;
constexpr int32_t kMetalPortFlashColumn = 12;
constexpr int32_t kMetalShotColumn = 21;
constexpr int32_t kMetalShotGlowColumn = 22;

// Depth-table entries: the machine's plane and the front plane the bombs
// and shots fly to.
constexpr int kMetalFarEntry = 10;
constexpr int kMetalFrontEntry = 25;

constexpr int32_t kMetalWarnFrames = 30;
constexpr float kMetalFlyFrames = 60.0f;
constexpr float kMetalFallCap = 8.0f;
constexpr int16_t kMetalShotMargin = 256;
constexpr float kMetalReturnFrames = 20.0f;
// The returning shot meets the machine this far in front of it.
constexpr float kMetalReturnDepth = 94.0f;

constexpr float kMetalHitBlend = 0.125f;
constexpr float kMetalAimBlend = 0.03125f;
constexpr float kMetalHitRumbleFrames = 30.0f;
constexpr uint16_t kMetalBeatenRumble = 0x4000;
constexpr float kMetalBeatenRumbleFrames = 120.0f;
constexpr int32_t kMetalBeatenPoints = 800;
constexpr int32_t kMetalBeatenTrophy = 3;
constexpr int32_t kMetalBlastFrames = 20;
// The blasts scatter around the middle of the hull, this far left of the
// machine's origin.
constexpr float kMetalBlastLeft = 117.0f;
constexpr float kMetalSinkBelow = 64.0f;

constexpr int32_t kMetalRobotUnits = 3;
constexpr int32_t kMetalRobotStagger = 30;
constexpr int32_t kMetalUnitBackFrames = 30;

// The shot and the bomb hurt the players as an enemy's shot does; box 0 of
// the shot is hit only by a player's attack box.
constexpr uint16_t kMetalAttack[2] = {0, 6};
constexpr uint16_t kMetalGuard[2] = {0xFFFB, 0xFFFB};
constexpr uint8_t kMetalHitGroups = 3;

// The smoke trail: colours from the newest end to the oldest, widths, life.
constexpr float kMetalTrailNew[4] = {0.9f, 0.8f, 0.3f, 1.0f};
constexpr float kMetalTrailOld[4] = {0.5f, 0.4f, 0.3f, 0.0f};
constexpr float kMetalTrailWidthNew = 8.0f, kMetalTrailWidthOld = 4.0f;
constexpr float kMetalTrailFrames = 60.0f;
constexpr float kMetalTrailDepth = -4.0f;
constexpr uint16_t kMetalTrailGroup = 1;  // the player trails' group, drawn with their texture list
constexpr uint16_t kMetalTrailNegY = 4;
// The points the trails read: a trail reads its source for its whole
// emission, which may outlast the bomb, so the bomb writes its position
// here each frame instead of handing out its own work.
constexpr int32_t kMetalTrailPoints = 16;
GM_VEC3 gMetalTrailPoint[kMetalTrailPoints];
int32_t gMetalTrailNext = 0;

uint16_t metalTrigFlags(const GM_OBJ_WORK* trig) {
  const GM_EVT_REC* rec = gmStageObj(const_cast<GM_OBJ_WORK*>(trig))->rec;
  return rec ? rec->flags : 0;
}

// The bombs' and shots' cues play on the default cue record.
void attackCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

void metalRumbleBoth(uint16_t strength, float frames) {
  gmGmkRumble(0, strength, frames);
  gmGmkRumble(1, strength, frames);
}

// The figure leaves its idle motion for a look around.
void metalFigureLooks(GM_GMK_METAL* w) {
  if (w->figureMotion == kGmMetalFigureIdle) gmGmkMetalFigureMotion(w, kGmMetalFigureLook, kGmMetalBlend);
}

// Effects that carry the attack's state (the bay's warning, the bomb, the
// shot) come from the zone bank; without its data they are bare effect
// objects, so the attack still runs its course.
GM_EFF_WORK* metalStateEffect(int32_t column) {
  if (GM_EFF_WORK* e = gmEffSpawnZone(column, nullptr, kGmGmkMetalZoneRow)) return e;
  return gmEffCreate(kGmEffSpawnSize, nullptr);
}

GM_EFF_WORK* metalStateNodeEffect(GM_GMK_METAL* w, int32_t column, int32_t node) {
  if (GM_EFF_WORK* e = gmGmkMetalNodeEffect(w, column, node)) return e;
  GM_EFF_WORK* e = gmEffCreate(kGmEffSpawnSize, gmGmkObj(w));
  if (!e) return nullptr;
  e->obj.flags &= ~kGmObjFollowParent;
  e->obj.word[1].i = node;
  e->obj.draw = gmGmkMetalEffFollow;
  return e;
}

float& metalTargetDepth(GM_OBJ_WORK* e) { return e->word[0].f; }

// A bomb or shot leaves the machine at `at`: detached, kept in view longer,
// its attack box 32 by 32, and speeds that bring it over 60 frames the
// distances d (2d / 60, slowing by speed / 60 a frame) to the front plane.
GM_OBJ_WORK* metalLaunch(int32_t column, const GM_VEC3& at, float dx, float dy) {
  GM_EFF_WORK* e = metalStateEffect(column);
  if (!e) return nullptr;
  GM_OBJ_WORK* o = &e->obj;
  o->parent = {};
  o->flags &= ~kGmObjFollowParent;
  o->pos = at;
  o->viewMargin = kMetalShotMargin;
  gmEffResetColor(e);
  gmObjSetHitMasks(o, kMetalAttack, kMetalGuard, kMetalHitGroups);
  if (o->boxes && o->boxCount == 2) {
    gmHitBoxInit(&o->boxes[1], -16, -16, 16, 16);
    o->boxes[1].flags |= kGmHitActive;
  }
  metalTargetDepth(o) = gmDepthEntry(kMetalFrontEntry);
  const float d[3] = {dx, dy, metalTargetDepth(o) - at.z};
  float* speed = &o->speed.x;
  float* accel = &o->accel.x;
  for (int i = 0; i < 3; ++i) {
    speed[i] = 2.0f * d[i] / kMetalFlyFrames;
    accel[i] = -speed[i] / kMetalFlyFrames;
  }
  return o;
}

// The climb of a bomb or shot: half the view's height.
float metalClimb() { return -float(kGmCameraBaseH) * gmCameraMgr.zoom / 2.0f; }

// The step shared by the falling bomb and shot: at the front plane they
// start to fall and take part in hits; their scale grows with the depth.
// True on the frame they reach the plane.
bool metalFallStep(GM_OBJ_WORK* o) {
  const float target = metalTargetDepth(o);
  bool reached = false;
  if (o->pos.z > target) {
    o->flags &= ~(kGmObjDefeated | kGmObjNoCull);
    o->moveFlags |= kGmMoveGravity;
    o->pos.z = target;
    o->speed = GM_VEC3{};
    o->accel = GM_VEC3{};
    o->fallSpeedMax = kMetalFallCap;
    reached = true;
  }
  const float far = gmDepthEntry(kMetalFarEntry), front = gmDepthEntry(kMetalFrontEntry);
  const float s = (o->pos.z - far) / (front - far) * 0.5f + 0.5f;
  o->scale = GM_VEC3{s, s, s};
  gmObjMove(o);
  return reached;
}

void metalBombPoint(GM_OBJ_WORK* o) {
  const int32_t i = o->word[2].i;
  if (i >= 0 && i < kMetalTrailPoints) gMetalTrailPoint[i] = o->pos;
}

// After the shot's fire motion or a hit's flinch: idle once it has ended.
void metalIdleAfterMotion(GM_GMK_METAL* w) {
  if (gmGmkMetalMotionEnded(w)) gmGmkMetalIdle(w);
}

void metalShotAim(GM_GMK_METAL* w) {
  if (!gmGmkMetalMotionEnded(w)) return;
  gmGmkMetalShotLaunch(w);
  w->phase = kGmMetalShotFire;
  gmGmkMetalSetMotion(w, kGmMetalMotionShotFire, kMetalAimBlend, 1.0f, false);
  w->state = metalIdleAfterMotion;
}

// A carried unit's count: at 1 it plays `motion`; true once the count is
// below 0 and the motion has ended.
bool metalUnitCount(GM_GMK_METAL* w, int32_t u, int32_t motion) {
  GM_METAL_UNIT& c = w->unit[u];
  if (c.counter-- == 1) gmGmkMetalUnitMotion(w, u, motion);
  return c.counter < 0 && gmGmkMetalUnitMotionEnded(w, u);
}

void metalUnitBack(GM_GMK_METAL* w, int32_t u) {
  if (u < 0 || u >= kGmMetalUnits || !metalUnitCount(w, u, kGmMetalMotionUnitsBack)) return;
  gmGmkMetalUnitMotion(w, u, kGmMetalUnitMotionRest);
  w->unit[u].state = nullptr;
}

void metalUnitWait(GM_GMK_METAL* w, int32_t u) {
  if (u < 0 || u >= kGmMetalUnits || !metalUnitCount(w, u, kGmMetalMotionUnitsOut)) return;
  w->unit[u].counter = kMetalUnitBackFrames;
  w->unit[u].state = metalUnitBack;
}

}  // namespace

// ---- bombs ----

void gmGmkMetalCmdBomb(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (!w || !trig ||
      gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd})) {
    return;
  }
  gmGmkMetalBombDrop(w, kGmMetalMatBay + (metalTrigFlags(trig) & 3), trig->pos.x);
}

void gmGmkMetalBombDrop(GM_GMK_METAL* w, int32_t bay, float targetX) {
  if (!w) return;
  if (GM_EFF_WORK* e = metalStateNodeEffect(w, kMetalBayWarnColumn, bay)) {
    e->obj.word[0].f = targetX;
    e->obj.word[2].i = kMetalWarnFrames;
    e->obj.main = gmGmkMetalBombDelay;
  }
  metalFigureLooks(w);
}

void gmGmkMetalBombDelay(GM_OBJ_WORK* warn) {
  if (--warn->word[2].i > 0) return;
  warn->main = nullptr;
  GM_GMK_METAL* w = gmGmkMetalFind();
  if (w && gmGmkObj(w) == gmObjGet(warn->parent)) gmGmkMetalBombLaunch(w, warn->word[1].i, warn->word[0].f);
  // The warning fades out as its effect ends; a bare one ends now.
  gmObjEffectStop(warn);
  if (!warn->effect || !warn->effect->effect) warn->flags |= kGmObjKill;
}

GM_OBJ_WORK* gmGmkMetalBombLaunch(GM_GMK_METAL* w, int32_t bay, float targetX) {
  if (!w) return nullptr;
  const GM_VEC3 at = gmGmkMetalNodePos(w, bay);
  GM_OBJ_WORK* o = metalLaunch(kMetalBombColumn, at, targetX - at.x, metalClimb());
  if (!o) return nullptr;
  o->word[2].i = gMetalTrailNext;
  gMetalTrailNext = (gMetalTrailNext + 1) % kMetalTrailPoints;
  metalBombPoint(o);
  o->move = gmGmkMetalBombFall;
  gmGmkMetalNodeEffect(w, kMetalBayFlashColumn, bay);
  gmGmkMetalBombTrail(o);
  attackCue("MetalUnit04");
  return o;
}

void gmGmkMetalBombFall(GM_OBJ_WORK* bomb) {
  const bool reached = metalFallStep(bomb);
  metalBombPoint(bomb);
  if (reached) gmGmkMetalBombTrail(bomb);
}

void gmGmkMetalBombTrail(GM_OBJ_WORK* bomb) {
  const int32_t i = bomb->word[2].i;
  if (i < 0 || i >= kMetalTrailPoints) return;
  KY_TRAIL_DESC d{};
  std::memcpy(d.colorNew, kMetalTrailNew, sizeof d.colorNew);
  std::memcpy(d.colorOld, kMetalTrailOld, sizeof d.colorOld);
  d.widthNew = kMetalTrailWidthNew;
  d.widthOld = kMetalTrailWidthOld;
  d.source = &gMetalTrailPoint[i].x;
  d.texIndex = gmPlyTrailTexture();
  d.emitTime = kMetalTrailFrames;
  d.fadeTime = kMetalTrailFrames;
  d.viewFactor = bomb->pos.z + kMetalTrailDepth;
  d.headOn = d.depthTest = d.noDepthWrite = 1;
  d.blendPreset = 1;
  d.pointLimit = kKyTrailPoints;
  d.headTexIndex = -1;
  // A full trail pool refuses the trail: the bomb flies on without it.
  kyTrailCreate(&d, kMetalTrailGroup, kMetalTrailNegY, -1);
}

// ---- the shot ----

void gmGmkMetalCmdShot(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (!w || !trig ||
      gmGmkMetalPhaseIn(
          w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalShotAim, kGmMetalBeaten, kGmMetalActEnd})) {
    return;
  }
  w->phase = kGmMetalShotAim;
  gmGmkMetalSetMotion(w, kGmMetalMotionShotAim, kMetalAimBlend, 1.0f, false);
  metalFigureLooks(w);
  w->state = metalShotAim;
}

GM_OBJ_WORK* gmGmkMetalShotLaunch(GM_GMK_METAL* w) {
  if (!w) return nullptr;
  const GM_VEC3 at = gmGmkMetalNodePos(w, kGmMetalMatShotPort);
  GM_OBJ_WORK* o = metalLaunch(kMetalShotColumn, at, 0.0f, metalClimb());
  if (!o) return nullptr;
  if (o->boxes && o->boxCount == 2) {
    GM_HIT_BOX& b = o->boxes[0];
    gmHitBoxInit(&b, -18, -18, 18, 18);
    b.flags |= kGmHitActive;
    b.onDefence = gmGmkMetalShotHit;
  }
  o->move = gmGmkMetalShotFall;
  gmEffSpawnZone(kMetalShotGlowColumn, o, kGmGmkMetalZoneRow);
  gmGmkMetalNodeEffect(w, kMetalPortFlashColumn, kGmMetalMatShotPort);
  attackCue("MetalUnit05");
  return o;
}

void gmGmkMetalShotFall(GM_OBJ_WORK* shot) { metalFallStep(shot); }

void gmGmkMetalShotHit(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  GM_OBJ_WORK* s = self ? self->owner : nullptr;
  const GM_OBJ_WORK* p = other ? other->owner : nullptr;
  if (!s || !p || p->kind != kGmObjKindPlayer) return;
  self->flags &= ~kGmHitActive;
  s->flags |= kGmObjDefeated;
  GM_GMK_METAL* w = gmGmkMetalGet();
  if (!w) return;
  const GM_OBJ_WORK* m = gmGmkObj(w);
  metalTargetDepth(s) = m->pos.z + kMetalReturnDepth;
  s->speed = GM_VEC3{(m->pos.x - s->pos.x) / kMetalReturnFrames, (m->pos.y - s->pos.y) / kMetalReturnFrames,
                     (m->pos.z - s->pos.z) / kMetalReturnFrames};
  s->moveFlags &= ~kGmMoveGravity;
  s->move = gmGmkMetalShotReturn;
  attackCue("MetalUnit06");
}

void gmGmkMetalShotReturn(GM_OBJ_WORK* shot) {
  if (metalTargetDepth(shot) <= shot->pos.z) {
    gmObjMove(shot);
    return;
  }
  shot->flags |= kGmObjKill;
  shot->speed = GM_VEC3{};
  shot->move = nullptr;
  gmGmkMetalHit(gmGmkMetalGet());
  attackCue("MetalUnit07");
}

// ---- hits and the defeat ----

void gmGmkMetalHit(GM_GMK_METAL* w) {
  if (!w ||
      gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd})) {
    return;
  }
  if (--w->hitPoints <= 0) {
    gmGmkMetalDefeat(w);
    return;
  }
  gmObjFlashStart(&w->flash, gmGmkObj(w), 0.0f);
  gmGmkMetalSetMotion(w, kGmMetalMotionHit, kMetalHitBlend, 1.0f, false);
  gmGmkMetalFigureMotion(w, kGmMetalFigureHit, kGmMetalBlend);
  if (!w->state) w->state = metalIdleAfterMotion;
  metalRumbleBoth(kGmGmkRumbleStrength, kMetalHitRumbleFrames);
}

void gmGmkMetalDefeat(GM_GMK_METAL* w) {
  if (!w || gmGmkMetalPhaseIn(w, {kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd})) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->phase = kGmMetalBeaten;
  gmGmkMetalSetMotion(w, kGmMetalMotionBeaten, kGmMetalBlend, 1.0f, true);
  w->model.texAnimFrame = 1.0f;
  for (GM_METAL_UNIT& u : w->unit) u.model.texAnimFrame = 1.0f;
  w->counter = 0;
  // A sway still running would carry the machine on sideways and never let
  // it sink out of the view.
  w->sway = GM_METAL_SWAY{};
  o->speed = GM_VEC3{0.0f, 1.0f, 0.0f};
  o->accel = GM_VEC3{};
  w->state = gmGmkMetalExplode;
  for (GM_OBJ_HANDLE h : w->escort)
    if (GM_OBJ_WORK* e = gmObjGet(h)) gmEneSetState9(e);
  metalRumbleBoth(kMetalBeatenRumble, kMetalBeatenRumbleFrames);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += kMetalBeatenPoints;
  gmGmkHookTrophyEvent(kMetalBeatenTrophy);
}

void gmGmkMetalExplode(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (--w->counter < 0) {
    w->counter = kMetalBlastFrames;
    const int32_t r1 = int32_t(gmRand()), r2 = int32_t(gmRand()), r3 = int32_t(gmRand());
    if (GM_EFF_WORK* e = gmEffSpawnZone(kMetalBlastColumn, nullptr, kGmGmkMetalZoneRow)) {
      e->obj.pos = GM_VEC3{o->pos.x - kMetalBlastLeft + float(r1 % 200 - 100), o->pos.y + float(r2 % 20 - 10),
                           o->pos.z + float(r3 % 80 - 40)};
    }
    gmGmkCuePlay(o, "MetalUnit09");
  }
  if (o->pos.y > float(gmCameraBounds().bottom) + kMetalSinkBelow) gmGmkMetalClear(w);
}

// ---- robot units ----

void gmGmkMetalCmdUnits(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (!w || !trig ||
      gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd})) {
    return;
  }
  const int32_t d = int32_t(gmGmkMetalMotionLength(w, kGmMetalMotionUnitsOut));
  GM_OBJ_WORK* m = gmGmkObj(w);
  for (int32_t i = 0; i < kMetalRobotUnits; ++i) {
    // The robot's wait goes in parameter byte 8, but a long opening motion
    // needs more than a byte holds: a wrapped wait would send the robot off
    // before its bay opens, so the whole wait is given to it after the spawn.
    const int32_t wait = d + 1 + kMetalRobotStagger * i;
    const uint8_t param[4] = {0, 0, uint8_t(std::min(wait, 255)), 0};
    if (GM_OBJ_WORK* robot = gmEvtSpawnObj(kGmEneMetalUnitType, 0.0f, 0.0f, 0, param, 0)) {
      gmEneMetalUnitSetWait(robot, wait);
      gmEneMetalUnitSetFollow(robot, m, &w->node[kGmMetalMatMount + i]);
    }
    GM_METAL_UNIT& c = w->unit[i + 1];
    c.counter = 1 + kMetalRobotStagger * i;
    c.state = metalUnitWait;
  }
  metalFigureLooks(w);
}
