// The metal unit's movement commands: entering the view, flying across and
// out, hovering, leaving at the end of the act with its finish, and the act
// end itself.
#include <algorithm>

#include "framework/gsSnd.h"
#include "game/enemies/gmEneDawson.h"
#include "game/gimmicks/course/gmGmkGiantRing.h"
#include "game/gimmicks/course/gmGmkGoalPanel.h"
#include "game/gimmicks/sky/gmGmkMetal.h"
#include "game/gimmicks/sky/gmGmkMetalAttack.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmDepth.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxModelFormat.h"

namespace {

// The machine flies this far behind the play plane (depth-table entry 10).
constexpr int32_t kMetalDepthEntry = 10;
// Entries shorter than this many frames are stretched to it.
constexpr int32_t kMetalMinFrames = 4;
// How far beyond the view's edge the machine starts and ends: its model
// radius times this.
constexpr float kMetalRadiusReach = 6.4f;
// The leave: the drift of its turn, the frames its depth eases toward the
// figure's, the blast of the finish (zone effect 9, up and nearer).
constexpr float kMetalTurnDrift = -32.0f;
constexpr int32_t kMetalDepthEaseFrames = 16;
// Together with the frame count above this covers the whole depth gap, since 16 times 0.0625 is 1:
// a gap of 32 gives a speed of 2 for 16 frames. Change one and the other must follow.
constexpr float kMetalDepthEase = 0.0625f;
constexpr int32_t kMetalBlastEffect = 9;
constexpr float kMetalBlastUp = 16.0f, kMetalBlastNear = 96.0f;
constexpr uint16_t kMetalFinishRumble = 0x4000;
constexpr float kMetalFinishRumbleFrames = 120.0f;
constexpr float kMetalShakeY = 64.0f;
constexpr int32_t kMetalShakeFrames = 32;
constexpr int32_t kMetalBossCueAt = -48;
// The act end: the giant ring's place, the waits before the players' event
// lock and before the act is cleared.
constexpr float kMetalRingBeyond = 64.0f;
constexpr int32_t kMetalLockWait = 300;
constexpr int32_t kMetalClearWait = 180;
constexpr int kMetalCampaignStage = 28;
// Stage flags of the act end, and the game manager's second status bit.
constexpr uint32_t kMetalStCleared = 0x4;
constexpr uint32_t kMetalSt2ActEnd = 0x100;

// The command trigger's layout bytes.
const GM_EVT_REC* metalRec(GM_OBJ_WORK* trig) { return trig ? gmStageObj(trig)->rec : nullptr; }
uint16_t metalRecFlags(GM_OBJ_WORK* trig) { return metalRec(trig) ? metalRec(trig)->flags : 0; }
int32_t metalP(GM_OBJ_WORK* trig, int i) { return gmGmkMetalRecSigned(metalRec(trig), i); }
int32_t metalP8(GM_OBJ_WORK* trig) { return gmGmkMetalRecP8(metalRec(trig)); }

// The view width at the machine's depth, half of it, and the model's reach
// beyond it.
float metalReach(const GM_GMK_METAL* w) {
  const GM_MODEL* m = w->so.obj.model;
  // Without a loaded model the radius counts as 0, so the reach shrinks to half the view width.
  const float radius = m && m->modelObj ? m->modelObj->sphereRadius : 0.0f;
  return gmGmkViewWidthAt(w->so.obj.pos.z) / 2.0f + radius * kMetalRadiusReach;
}

// Motion m stretched to end after c frames.
void metalStretch(GM_GMK_METAL* w, int32_t motion, int32_t c) {
  // The motion's length over the wanted frames is its playback rate: 90 frames squeezed into 45
  // play at 2.0. c must not be 0, which the callers ensure by raising it to at least 4.
  const float len = gmGmkMetalMotionLength(w, motion);
  gmGmkMetalSetMotion(w, motion, kGmMetalBlend, len / float(c), false);
}

void metalCue(GM_OBJ_WORK* o, const char* name) { gmGmkCuePlay(o, name); }

void metalUnitsRest(GM_GMK_METAL* w) {
  for (int32_t i = 0; i < kGmMetalUnits; ++i) gmGmkMetalUnitMotion(w, i, kGmMetalUnitMotionRest);
}

// ---- enter ----

void metalEnterEnd(GM_GMK_METAL* w) {
  // The count is lowered before the test and has to pass below 0, so a plain entry of 60 frames
  // ends on the 61st call. Only then is the sound that the enter command renewed given back.
  if (--w->counter >= 0) return;
  gmGmkMetalIdle(w);
  gmObjSoundFree(gmGmkObj(w));
}

// The swoop runs in three parts: fast flight, braking to a speed of 1, then a sway onto the
// resting x. With 60 frames, half is 30 and ease 20, so braking starts at count 31 and ends at 21,
// ten steps later. Both tests are for equality, so the counter must pass through every value.
void metalEnterStep(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  --w->counter;
  const int32_t half = w->half;
  const int32_t ease = 2 * half / 3;
  if (w->counter == half + 1) {
    // A swoop of fewer than six frames still eases over one frame.
    o->accel.x = (1.0f - o->speed.x) / float(std::max(half / 3, 1));
  }
  if (w->counter == ease + 1) {
    o->accel.x = 0.0f;
    // This half turn gets half of the remaining distance, where the plain entry gives a quarter
    // turn the full distance. The counter is not reset: metalEnterEnd goes on counting from ease +
    // 1.
    gmGmkMetalSwaySet(w, 0x4000, 0xC000, ease, (o->pos.x - w->restX) / 2.0f, 0.0f, 0);
    w->state = metalEnterEnd;
  }
}

// ---- advance out and hover ----

void metalAdvanceStep(GM_GMK_METAL* w) {
  if (--w->counter < 0) gmGmkMetalReset(w);
}

void metalHoverStep(GM_GMK_METAL* w) {
  if (--w->counter < 0) gmGmkMetalIdle(w);
}

// ---- leave and finish ----

void metalFinishWait(GM_GMK_METAL* w) {
  --w->counter;
  // The counter keeps falling below 0 while the finish motion plays. The release request is
  // therefore set again on each of those frames, and the equality test for the cue holds just
  // once, 48 frames after 0.
  if (w->counter < 0) {
    GM_GMK_TORNADO* t = gmGmkTornado();
    if (t && (t->status & kGmTornadoReady)) t->status |= kGmTornadoReqRelease;
  }
  if (w->counter == kMetalBossCueAt) metalCue(gmGmkObj(w), "k2_Boss4_01");
  if (gmGmkMetalMotionEnded(w)) gmGmkMetalClear(w);
}

void metalLeaveFly(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  --w->counter;
  if (w->counter < 1) o->speed.z = 0.0f;
  // Only x decides the arrival, and it must grow towards endX. A machine already beyond it
  // finishes on the first call.
  if (w->endX < o->pos.x) gmGmkMetalFinish(w);
}

void metalLeaveTurn(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  const GM_MODEL* m = o->model;
  const int32_t turn = int32_t((m ? m->blendStep : kGmMetalBlend) * 2048.0f);
  // Read as signed, the angle returns to 0 by the shorter way: 0xF000 is -4096 and climbs, 0x1000
  // is 4096 and falls. The clamps stop it at 0, so it cannot swing back and forth around it.
  const int32_t y = int16_t(o->angle[1]);
  o->angle[1] = uint16_t(y > 0 ? std::max(y - turn, 0) : std::min(y + turn, 0));
  --w->counter;
  if (w->counter == 0) gmGmkMetalFigureMotion(w, kGmMetalFigureWave, kGmMetalBlend);
  if (w->counter >= 0 || w->phase != kGmMetalBeaten) return;
  gmGmkMetalSetMotion(w, kGmMetalMotionHover, kGmMetalBlend, 1.0f, true);
  // From here speed and acceleration alone are to bring the machine to its end point, so the
  // turn's sway is switched off first.
  w->sway.on = 0;
  // An end point without a time (or none at all) is reached in one frame.
  const float t = float(std::max(w->endTime, 1));
  // Solves distance = speed * t + accel * t * t / 2 for the acceleration, keeping the speed the
  // machine already has. With 200 to go, a speed of 2 and 50 frames, 100 is left to make up,
  // giving 0.08.
  o->accel.x = 2.0f * (w->endX - o->pos.x - o->speed.x * t) / (t * t);
  o->accel.y = 2.0f * (w->endY - o->pos.y - o->speed.y * t) / (t * t);
  o->speed.z = (w->node[kGmMetalMatFigure].m[14] - o->pos.z) * kMetalDepthEase;
  w->counter = kMetalDepthEaseFrames;
  for (GM_OBJ_HANDLE h : w->escort)
    if (GM_OBJ_WORK* e = gmObjGet(h)) gmEneSetState9(e);
  w->state = metalLeaveFly;
}

void metalLeaveWait(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  GM_GMK_TORNADO* t = gmGmkTornado();
  // A leaveX of 0 means that no leave point is set. The machine waits here, checked anew each
  // frame, until it has passed that point and the tornado is ready.
  if (w->leaveX == 0.0f || !(w->leaveX < o->pos.x) || !t || !(t->status & kGmTornadoReady) ||
      w->phase != kGmMetalBeaten)
    return;
  gmGmkMetalSetMotion(w, kGmMetalMotionTurn, kGmMetalBlend, 1.0f, false);
  const float len = gmGmkMetalMotionLength(w, kGmMetalMotionTurn);
  // The extra frame matches metalLeaveTurn, which moves on only below 0: a length of 40 counts
  // from 39 down to -1, which is 41 steps.
  gmGmkMetalSwaySet(w, 0xC000, 0, int32_t(len) + 1, kMetalTurnDrift, 0.0f, 0);
  w->counter = int32_t(len);
  t->status |= kGmTornadoReqMotion157;
  gmGmkMetalFigureMotion(w, kGmMetalFigureLook, kGmMetalBlend);
  w->state = metalLeaveTurn;
}

// ---- act end ----

void metalClearEnd(GM_GMK_METAL* w) {
  if (w->phase != kGmMetalActEnd || --w->counter > 0) return;
  gmStageFlags |= kMetalStCleared;
  w->state = nullptr;
  gmGmkObj(w)->flags |= kGmObjKill;
}

void metalClearLock(GM_GMK_METAL* w) {
  // Unlike the movement steps this ends when the count reaches 0, so 300 means 300 calls.
  // metalClearEnd then adds 180 more before the stage is flagged as cleared.
  if (w->phase != kGmMetalActEnd || --w->counter > 0) return;
  for (int s = 0; s < 2; ++s)
    if (GM_PLY_WORK* p = gmPlyOfSlot(s)) gmGmkPly().eventLock(p);
  w->counter = kMetalClearWait;
  w->state = metalClearEnd;
}

}  // namespace

void gmGmkMetalCmdEnter(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (w->phase != kGmMetalHidden) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->dispFlags &= ~kGmDispHidden;
  o->moveFlags &= ~kGmMoveNoMoveCb;
  w->phase = kGmMetalEntering;
  const uint16_t flags = metalRecFlags(trig);
  o->word[0].u = flags;
  // The minimum also keeps the swoop's equality tests reachable: with 4 frames half is 2, and the
  // first step lowers the count to 3, exactly half + 1.
  const int32_t c = std::max<int32_t>(metalP8(trig), kMetalMinFrames);
  const bool swoop = (flags & kGmMetalEnterMotion7) != 0;
  metalStretch(w, swoop ? kGmMetalMotionEnterSwoop : kGmMetalMotionEnter, c);
  o->pos.y = trig->pos.y;
  // The depth has to be set before metalReach is called, because the view width it measures
  // depends on the machine's z.
  o->pos.z = gmDepthEntry(kMetalDepthEntry);
  o->angle[0] = kGmMetalRestTilt;
  w->restX = gmCameraViewCenterX() + kGmMetalRestRight;
  const bool left = (flags & kGmMetalFromLeft) != 0;
  const float reach = metalReach(w);
  o->pos.x = left ? w->restX - reach : w->restX + reach;
  o->speed = o->accel = GM_VEC3{};
  w->counter = c;
  if (swoop) {
    w->half = c / 2;
    const float h = float(std::max(w->half, 1));
    // Both sides get the same forward drift of 1 a frame. With a reach of 300 and 30 frames the
    // speeds are 11 from the left and -9 from the right, and either would bring the machine to
    // restX + 30 if it did not brake.
    o->speed.x = left ? 1.0f + reach / h : 1.0f - reach / h;
    w->state = metalEnterStep;
  } else {
    gmGmkMetalSwaySet(w, 0x8000, 0xC000, c, o->pos.x - w->restX, 0.0f, 0);
    w->state = metalEnterEnd;
    // A swoop brings no escorts. Here the entry's length is also their start timer.
    gmGmkMetalEscortSpawn(w, c);
  }
  metalUnitsRest(w);
  gmGmkMetalFigureMotion(w, kGmMetalFigureEnter, 0.0f);
  gmGmkMetalThrusterScale(w, kGmMetalThrusterBoost);
  gmObjSoundRenew(o);
  if (o->cue) gsSndPlayCue(o->cue, "MetalUnit01", 0);
}

void gmGmkMetalCmdAdvance(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  // Entering is not refused, so an advance can cut an entry short by replacing its state.
  if (gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalBeaten, kGmMetalActEnd})) return;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->phase = kGmMetalAdvancing;
  const uint16_t flags = metalRecFlags(trig);
  o->word[0].u = flags;
  const int32_t c = std::max<int32_t>(metalP8(trig), kMetalMinFrames);
  metalStretch(w, kGmMetalMotionAdvance, c);
  const float reach = metalReach(w);
  gmGmkMetalSwaySet(w, 0xC000, 0x8000, c, (flags & kGmMetalFromLeft) ? reach : -reach, 0.0f, 0);
  w->counter = c;
  w->state = metalAdvanceStep;
  gmGmkMetalFigureMotion(w, kGmMetalFigureLook, 0.0f);
  gmGmkMetalThrusterScale(w, kGmMetalThrusterBoost);
  metalCue(o, "MetalUnit02");
}

void gmGmkMetalCmdHover(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  // The aiming phase is refused because the shot is launched from that phase's state function.
  // Replacing the state would lose the shot.
  if (gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalShotAim, kGmMetalBeaten,
                       kGmMetalActEnd}))
    return;
  w->phase = kGmMetalHovering;
  gmGmkMetalSetMotion(w, kGmMetalMotionHover, kGmMetalBlend, 1.0f, true);
  // The trigger's value counts in units of four frames here: 15 makes a hover of 60.
  const int32_t c = 4 * int32_t(metalP8(trig));
  gmGmkMetalSwaySet(w, 0xC000, 0x4000, c, 2.0f * float(metalP(trig, 0)), 2.0f * float(metalP(trig, 1)), 1);
  w->counter = c;
  w->state = metalHoverStep;
}

void gmGmkMetalCmdLeave(GM_GMK_METAL* w, GM_OBJ_WORK* trig) {
  if (gmGmkMetalPhaseIn(w, {kGmMetalHidden, kGmMetalEntering, kGmMetalAdvancing, kGmMetalBeaten, kGmMetalActEnd}))
    return;
  // The beaten phase is used without a defeat: it makes the other commands and hits do nothing,
  // and the leave's steps and gmGmkMetalClear require it.
  w->phase = kGmMetalBeaten;
  const float offset[3] = {2.0f * float(metalP(trig, 0)), 2.0f * float(metalP(trig, 1)), 0.0f};
  gmGmkTornadoSetCourse(offset, 1.0f, 0);
  w->state = metalLeaveWait;
}

void gmGmkMetalFinish(GM_GMK_METAL* w) {
  GM_OBJ_WORK* o = gmGmkObj(w);
  gmGmkMetalSetMotion(w, kGmMetalMotionFinish, kGmMetalBlend, 1.0f, false);
  if (GM_EFF_WORK* e = gmEffSpawnZone(kMetalBlastEffect, o, kGmGmkMetalZoneRow))
    gmEffAddOffset(e, 0.0f, -kMetalBlastUp, kMetalBlastNear);
  metalCue(o, "MetalUnit09");
  for (int32_t s = 0; s < 2; ++s) gmGmkRumble(s, kMetalFinishRumble, kMetalFinishRumbleFrames);
  gmCameraShake(0.0f, kMetalShakeY, 0.0f, kMetalShakeFrames);
  o->speed = o->accel = GM_VEC3{};
  // Waits for as many frames as a full blend takes, 8 for a step of 0.125, before the tornado is
  // asked to release.
  w->counter = int32_t(1.0f / kGmMetalBlend);
  if (GM_GMK_TORNADO* t = gmGmkTornado()) t->status |= kGmTornadoReqMotionEnd;
  w->state = metalFinishWait;
}

void gmGmkMetalClear(GM_GMK_METAL* w) {
  // Both the finish and the explosion end here. Leaving the beaten phase at once means that a
  // second call cannot spawn another ring or restart the wait.
  if (w->phase != kGmMetalBeaten) return;
  w->phase = kGmMetalActEnd;
  gmGmkGoalReached();
  gmMainState.status2 |= kMetalSt2ActEnd;
  const float zoom = gmCameraMgr.zoom;
  const uint32_t ring = gmStageNo < kMetalCampaignStage ? kGmGmkGiantRingType2 : kGmGmkGiantRingType;
  const uint8_t param[4] = {};
  gmEvtSpawnObj(ring, gmScrollOriginX() + float(kGmCameraBaseW) * zoom + kMetalRingBeyond,
                gmScrollOriginY() + float(kGmCameraBaseH) * zoom / 4.0f + kMetalRingBeyond, 0, param, 0);
  w->counter = kMetalLockWait;
  w->state = metalClearLock;
}
