// Row 4's last stand (state 7): with one hit point left it flies out of
// sight, drops into the arena from above behind a slower warning and crashes;
// only then can its last hit point be taken, until the shaking has died and
// it lies inert.
#include <cstdint>

#include "framework/gsSnd.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmObjWork.h"
#include "game/player/react/gmPlyBossHold.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace gm::row4 {

namespace {

constexpr float kR4tClearDust = 128.0f;
constexpr int32_t kR4tAim = 300;
constexpr float kR4tWarn = 75.0f;
constexpr float kR4tFallSpeed = 3.0f;
constexpr float kR4tFallAccel = 0.1f;
constexpr float kR4tRiseAccel = -0.1f;
constexpr int32_t kR4tShakeDelay = 26;
constexpr float kR4tShakeFade = 0.0125f;
constexpr float kR4tShakeSize = 8.0f;
constexpr int32_t kR4tOver = 120;
constexpr uint16_t kR4tRumble = 0x8000;
constexpr int32_t kR4tCrashCue = 14;
constexpr int32_t kR4tEngineFade = 30;
constexpr uint32_t kR4tArenaCode = 8;
constexpr int32_t kR4tActTimeMax = 35999;
// Out of sight below: the body's top (its height above its origin) past the
// view's bottom by the margin; back in, it waits just above the top bound.
constexpr float kR4tBodyHeight = 256.0f;
constexpr int16_t kR4tGoneMargin = 80;
constexpr float kR4tAboveTop = 16.0f;

void r4tStill(GM_OBJ_WORK* body) {
  body->speed = GM_VEC3{};
  body->accel = GM_VEC3{};
}

float r4tCentre() {
  const GM_MAP_COLL& bounds = gmCameraBounds();
  return float(bounds.left + bounds.right) / 2.0f;
}

void r4tDrop(GM_OBJ_WORK* body);

// The aim from out of sight above the view: the drop-zone marker and the
// slower warning; the drop follows after the aim's frames.
void r4tAim(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->timer = kR4tAim;
  gmBossFinalDropMark(body, r4tCentre() + b->xOffset);
  b->flags |= kBfAiming;
  gmBossFinalWarnStart(body, kR4tWarn);
  b->step = r4tDrop;
}

// The killing window has passed in an arena that shuts the players in, and
// the body has fallen through where the floor was. Once it is out of sight it
// comes back for its last hit point, from above the view as it first came:
// players with no way on would otherwise wait out the time limit.
void r4tFallen(GM_OBJ_WORK* body) {
  if (!gmViewIsOutside(body->pos.x, body->pos.y - kR4tBodyHeight, kR4tGoneMargin, 0, 0, 0, 0)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  r4tStill(body);
  body->pos.y = float(gmCameraBounds().top) - kR4tAboveTop;
  body->moveFlags = (body->moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | kGmMoveNoMap | 0x10u;
  body->flags &= ~kGmObjDefeated;
  b->flags &= ~(kBfNoTarget | kBfNoSteps);
  b->xOffset = gmBossFinalArenaOffset(gmActTime);
  r4tAim(body);
}

void r4tOver(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalBodyShake(body);
  if (b->timer > 0 && --b->timer > 0) return;
  gmBossFinalRumbleOff();
  gmBossFinalSetMotion(31, body, 0);
  r4tStill(body);
  body->moveFlags = (body->moveFlags & ~0x1u) | 0x180u;
  gmBossFinalSetHitLayout(body, 7);
  body->flags |= kGmObjDefeated;
  b->flags |= kBfNoTarget | kBfNoSteps;
  gmBossFinalSetFightFlags(body, kFfLastStandOver);
  // The opening of the arena's bottom is the players' way on (over a pit,
  // down with the breaking floor). Where that bound already stands at the
  // map's limit it opens nothing: the players are shut in, and the body comes
  // back for its last hit point. Elsewhere it stays inert and the stage's
  // layout and time limit decide how play goes on.
  const bool shutIn = gmGmkCameraEdgesAtMap(kR4tArenaCode);
  gmGmkSpawnCameraLimit(kR4tArenaCode);
  b->step = shutIn ? r4tFallen : nullptr;
}

void r4tShake(GM_OBJ_WORK* body) {
  gmBossFinalBodyShake(body);
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalSetFightFlags(body, kFfCrashEnded);
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->timer = kR4tOver;
  b->step = r4tOver;
}

void r4tCrash(GM_OBJ_WORK* body) {
  if (!gmBossFinalLanded(body)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->flags &= ~kBfAiming;
  body->moveFlags &= ~0x10u;
  gmBossFinalSetMotion(30, body, 0);
  gmBossFinalCrashBurst(body);
  gmBossFinalShakeLater(5, kR4tShakeDelay);
  b->shakeDelay = kR4tShakeDelay;
  b->shakeRow = 0;
  b->shakeFrac = 0.0f;
  gmBossFinalSetHitLayout(body, 6);
  // The engine falls silent without its stop puffs.
  b->flags &= ~kBfEngineWanted;
  if (b->flags & kBfEngineOn) {
    if (b->cue && gmGmkCueBusy(b->cue)) gsSndStopCue(b->cue, kR4tEngineFade);
    b->flags &= ~kBfEngineOn;
  }
  gmBossFinalShockwave(body);
  gmBossFinalCrashFlash(body);
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0); lead && (lead->obj.moveFlags & kGmMoveGround)) gmPlyBossStun(lead);
  gmCameraShake(0.0f, 8.0f, 0.0f, 0);
  gmBossFinalRumble(-1.0f, kR4tRumble, kR4tRumble);
  gmBossFinalCueLater("FinalBoss18", kR4tCrashCue);
  b->step = r4tShake;
}

void r4tDrop(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  gmBossFinalWarnStep(body);
  if (b->timer > 0 && --b->timer > 0) return;
  gmBossFinalSetFacing(body, 0);
  body->pos.x = r4tCentre() + b->xOffset;
  gmBossFinalSetMotion(29, body, 0);
  r4tStill(body);
  body->speed.y = kR4tFallSpeed;
  body->accel.y = kR4tFallAccel;
  gmBossFinalSetHitLayout(body, 5);
  gsSndPlayCue(nullptr, "FinalBoss17", 0);
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalCamOffsetRestore(s);
  b->step = r4tCrash;
}

void r4tAbove(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (body->pos.y <= b->groundY - kR4tClearDust) b->flags &= ~kBfLandDust;
  if (!gmBossFinalAboveScreen(body)) return;
  gmBossFinalSetFightFlags(body, kFfLastStand);
  b->flags &= ~(kBfJumpDust | kBfLandDust);
  r4tAim(body);
}

void r4tLift(GM_OBJ_WORK* body) {
  if (!gmBossFinalMotionEnded(body)) return;
  gmBossFinalSetMotion(28, body, 0);
  r4tStill(body);
  body->moveFlags = (body->moveFlags & ~0x81u) | 0x110u;
  body->accel.y = kR4tRiseAccel;
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalCamOffsetDown(s);
  gmBossFinalBody(body)->step = r4tAbove;
}

void r4tRise(GM_OBJ_WORK* body) {
  if (!gmBossFinalMotionEnded(body)) return;
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->xOffset = gmBossFinalArenaOffset(gmActTime);
  gmBossFinalSetMotion(27, body, 0);
  b->step = r4tLift;
}

}  // namespace

// Five rows a direction: three rows out, two at rest.
const float gmBossFinalShakeTable[kShakeRows][2] = {
    {0.0f, 1.0f},   {0.0f, 1.0f},   {0.0f, 1.0f},   {0.0f, 0.0f},   {0.0f, 0.0f},
    {0.0f, -1.0f},  {0.0f, -1.0f},  {0.0f, -1.0f},  {0.0f, 0.0f},   {0.0f, 0.0f},
    {0.7f, 0.7f},   {0.7f, 0.7f},   {0.7f, 0.7f},   {0.0f, 0.0f},   {0.0f, 0.0f},
    {-0.7f, -0.7f}, {-0.7f, -0.7f}, {-0.7f, -0.7f}, {0.0f, 0.0f},   {0.0f, 0.0f},
    {-0.7f, 0.7f},  {-0.7f, 0.7f},  {-0.7f, 0.7f},  {0.0f, 0.0f},   {0.0f, 0.0f},
    {0.7f, -0.7f},  {0.7f, -0.7f},  {0.7f, -0.7f},  {0.0f, 0.0f},   {0.0f, 0.0f},
    {-1.0f, 0.0f},  {-1.0f, 0.0f},  {-1.0f, 0.0f},  {0.0f, 0.0f},   {0.0f, 0.0f},
    {1.0f, 0.0f},   {1.0f, 0.0f},   {1.0f, 0.0f},   {0.0f, 0.0f},   {0.0f, 0.0f},
};

float gmBossFinalArenaOffset(int32_t actTime) {
  if (actTime > kR4tActTimeMax) actTime = kR4tActTimeMax;
  if (actTime < 0) actTime = 0;
  switch (actTime % 10) {
    case 3: case 5: case 7: case 9: return 256.0f;
    case 4: case 6: case 8: return -256.0f;
    default: return 0.0f;
  }
}

void gmBossFinalBodyShake(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (b->shakeDelay > 0) {
    --b->shakeDelay;
    return;
  }
  b->shakeFrac = b->shakeFrac + kR4tShakeFade < 1.0f ? b->shakeFrac + kR4tShakeFade : 1.0f;
  b->shakeRow = gmBossFinalShakeOffset(body, b->shakeRow, kR4tShakeSize * (1.0f - b->shakeFrac));
}

int32_t gmBossFinalShakeOffset(GM_OBJ_WORK* body, int32_t row, float amplitude) {
  row %= kShakeRows;
  if (row < 0) row += kShakeRows;
  body->drawOffset.x = gmBossFinalShakeTable[row][0] * amplitude;
  body->drawOffset.y = gmBossFinalShakeTable[row][1] * amplitude;
  return (row + 1) % kShakeRows;
}

void gmBossFinalStandEnter(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalStage(s)->finalMode = 1;
  b->flags |= kBfKillable | kBfTurretHold;
  gmBossFinalSetMotion(26, body, 0);
  gmBossFinalStandingLayout(body);
  b->flags |= kBfJumpDust;
  gmBossFinalDustA(body);
  b->flags |= kBfLandDust;
  gmBossFinalDustB(body);
  b->step = r4tRise;
}

void gmBossFinalStandLeave(GM_OBJ_WORK* body) {
  GM_BOSS_FINAL_WORK* b = gmBossFinalBody(body);
  b->flags &= ~kBfNoTarget;
  gmBossFinalRumbleOff();
  b->flags &= ~(kBfLandDust | kBfTurretHold);
  body->moveFlags = (body->moveFlags & ~0x110u) | 0x80u;
  if (GM_OBJ_WORK* s = gmBossFinalStageOf(body)) gmBossFinalCamOffsetRestore(s);
  b->flags &= ~kBfJumpDust;
  gmBossFinalStandingLayout(body);
}

}  // namespace gm::row4
