// Boss3's body states 1 to 6: the wait and turn, the entrance along the
// route, the arena entry, the attack cycle, the defeat and the flight off.
// Every arena call is skipped while no arena exists.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyScreen.h"
#include "game/bosses/boss3/gmBoss3.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/gimmicks/machinery/gmGmkCrusher.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmSound.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMove.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

// Drives the fight by swapping the body's sub-step: each one waits for a timer, a motion's end,
// the camera or an eased move, then prepares the next. The states run from 1 to 4, and 4 enters
// itself again until the frame function forces 5, which leads to 6. All waits share one timer, so
// it has to be set before a counting sub-step takes over. The jet is requested when a move starts
// and put out when it ends, and the leave functions undo what must not carry over into the next
// state.
constexpr uint32_t kB3sNoTarget = 0x8000;
constexpr uint32_t kB3sStatus10 = 0x10;
constexpr uint32_t kB3sNoMoveCb = kGmMoveNoMoveCb;  // 0x2000: the body holds still
constexpr uint32_t kB3sExitMove = 0x1000 | 0x100;
constexpr uint32_t kB3sFadeLook = 0x10000000;
// Both bits are cleared together: the alive bit to end the jet, the request bit so that a pending
// request does not light it again.
constexpr uint32_t kB3sJets = kGmBoss3JetReq | kGmBoss3JetAlive;
constexpr uint16_t kB3sDefeatRumble = 0x4000;
constexpr float kB3sTurnFrames = 60.0f;
constexpr float kB3sWideZoom = 0.73f;
// The zoom goes between 1.0 and 0.73, a distance of 0.27, which is 60 steps of this size.
constexpr float kB3sZoomStep = 0.0045f;

GM_BOSS3_WORK* b3sB(GM_OBJ_WORK* o) { return gmBoss3Body(o); }
uint32_t& b3sSt(GM_OBJ_WORK* o) { return gmBossStatus(o); }
bool b3sLeft(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispMirrorX) != 0; }
void b3sFace(GM_OBJ_WORK* o, bool left) {
  o->dispFlags = left ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
}
bool b3sEnded(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispEnded) != 0; }
void b3sYawByFacing(GM_OBJ_WORK* o) { b3sB(o)->yaw = b3sLeft(o) ? kGmBoss3YawLeft : kGmBoss3YawRight; }
void b3sRow(GM_OBJ_WORK* o, int32_t row) { gmBoss3BodySetMotionRow(o, row, 0); }
// Rows that show the facing: right first, left second.
void b3sRowByFacing(GM_OBJ_WORK* o, int32_t right, int32_t left) { b3sRow(o, b3sLeft(o) ? left : right); }
void b3sNext(GM_OBJ_WORK* o, GM_OBJ_FUNC step) { b3sB(o)->step = step; }
// Counts the timer down; true on the frame it reaches 0 (or was already).
bool b3sCount(GM_OBJ_WORK* o) { return --b3sB(o)->timer <= 0; }
void b3sStop(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}
// A turn by hand over 60 frames with a given total.
void b3sTurnBy(GM_OBJ_WORK* o, int32_t total) {
  GM_BOSS3_WORK* b = b3sB(o);
  gmBossEasedTurnBy(&b->eased, b->yaw, total, kB3sTurnFrames);
}
// Flips the facing and turns the 60 frames to it: toward larger angles to
// face right, toward smaller ones to face left.
void b3sTurnAround(GM_OBJ_WORK* o) {
  // The facing flips at once while the yaw takes 60 frames to follow, so tests of the facing see
  // the new side from the start.
  b3sFace(o, !b3sLeft(o));
  if (b3sLeft(o)) {
    gmBoss3TurnStart(o, kGmBoss3YawLeft, kB3sTurnFrames, 0);
  } else {
    gmBoss3TurnStart(o, kGmBoss3YawRight, kB3sTurnFrames, 1);
  }
}
void b3sTurnToMove(GM_OBJ_WORK* o) {
  // The test reads the planned move, so the move has to be started before this call.
  if (gmBoss3MoveAgainstFacing(o)) b3sTurnAround(o);
}
// One turn step and one move step; true when both are done.
bool b3sTurnAndMove(GM_OBJ_WORK* o) {
  // Both steps run before the test. Joined directly by &&, the move would stand still until the
  // turn was over.
  const float t = gmBoss3TurnStep(o);
  const float m = gmBoss3MoveStep(o);
  return t <= 0.0f && m <= 0.0f;
}
GM_OBJ_WORK* b3sGate(GM_OBJ_WORK* arena, int i) {
  return arena ? gmObjGet(gmGmkWork<GM_GMK_CRUSHER_ARENA>(arena)->gate[i]) : nullptr;
}

// --- state 1: the wait and turn ---
void b3sLeaveView(GM_OBJ_WORK* o) {
  gmBoss3TurnStep(o);
  if (!gmViewIsOutside(o->pos.x, o->pos.y, 64, 0, 0, 0, 0)) return;
  gmGmkSpawnCameraLimit(4);
  gmBoss3SetState(o, 2);
}
void b3sWaitTurn(GM_OBJ_WORK* o) {
  b3sYawByFacing(o);
  if (!b3sCount(o)) return;
  b3sRow(o, 1);
  b3sFace(o, false);
  // The 16-bit difference is never negative, so the turn goes toward larger angles: from 0xD555 to
  // 0x2AAA it is 0x5555. A body that already faces right gets a total of 0.
  b3sTurnBy(o, int32_t(uint16_t(kGmBoss3YawRight - b3sB(o)->yaw)));
  // From here the move callback runs, and the body flies on the speeds the path markers give it.
  o->moveFlags &= ~kB3sNoMoveCb;
  b3sSt(o) |= kGmBoss3JetReq;
  b3sNext(o, b3sLeaveView);
}
void b3sWaitBounds(GM_OBJ_WORK* o) {
  // The timer was set on entry but is not counted here, so the 180 frames begin when the camera
  // bounds start to move.
  if (gmStageStatus & kGmStBoundsMoving) b3sNext(o, b3sWaitTurn);
}
void b3sEnterWait(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  gmBoss3BodySetMotionRow(o, 0, 1);
  b3sYawByFacing(o);
  gmStageObj(o)->stageFlags |= kB3sNoTarget;
  b3sB(o)->timer = 180;
  b3sNext(o, b3sWaitBounds);
}
void b3sLeaveWait(GM_OBJ_WORK* o) {
  o->flags &= ~kGmObjDefeated;
  b3sSt(o) &= ~kB3sStatus10;
  gmStageObj(o)->stageFlags &= ~kB3sNoTarget;
}

// --- state 2: the route ---
void b3sRoute(GM_OBJ_WORK* o) {
  const bool left = b3sLeft(o);
  // The markers set only speeds; the facing follows the sign of x. A body that faces right and is
  // sent left starts a turn here.
  if ((!left && !(o->speed.x > 0.0f)) || (left && !(o->speed.x < 0.0f))) b3sTurnAround(o);
  gmBoss3TurnStep(o);
  if (gmBoss3Signal(o) != 0) gmBoss3SetState(o, 3);
}
void b3sEnterRoute(GM_OBJ_WORK* o) {
  b3sRow(o, 1);
  b3sSt(o) |= kGmBoss3JetReq;
  b3sNext(o, b3sRoute);
}
void b3sLeaveJets(GM_OBJ_WORK* o) { b3sSt(o) &= ~kB3sJets; }

// --- state 3: the arena entry ---
void b3sEntryDone(GM_OBJ_WORK* o) {
  if (!b3sEnded(o)) return;
  GM_OBJ_WORK* arena = gmBoss3FindArena();
  for (int i = 0; i < 2; ++i) {
    if (GM_OBJ_WORK* g = b3sGate(arena, i)) gmStageObj(g)->stageFlags &= ~0x4000u;
  }
  gmBoss3SetState(o, 4);
  gmMapViewExtra = 0;
  gmCameraMgr.zoomTarget = 1.0f;
  gmCameraMgr.zoomStep = kB3sZoomStep;
}
void b3sEntryTurn(GM_OBJ_WORK* o) {
  if (gmBoss3TurnStep(o) > 0.0f) return;
  b3sRow(o, 2);
  // The gates close only after the turn has ended, in the same frame as the motion that
  // b3sEntryDone waits for.
  if (GM_OBJ_WORK* arena = gmBoss3FindArena()) gmGmkCrusherGatesClose(arena);
  b3sNext(o, b3sEntryDone);
}
void b3sEntryWait(GM_OBJ_WORK* o) {
  // The count stands still while the body is out of view, so it spends 120 frames on screen before
  // it turns.
  if (gmViewIsOutside(o->pos.x, o->pos.y, 0, 0, 0, 0, 0)) return;
  if (!b3sCount(o)) return;
  if (!kyScreen.widescreen) {
    gmMapViewExtra = 1;
    gmCameraMgr.zoomTarget = kB3sWideZoom;
    gmCameraMgr.zoomStep = kB3sZoomStep;
  }
  b3sFace(o, true);
  // Subtracting 0x10000 makes the turn run toward smaller angles: 0xD556 - 0x2AAA is 0xAAAC, which
  // becomes -0x5554 and wraps round to 0xD556.
  b3sTurnBy(o, int32_t(uint16_t(kGmBoss3YawArena - b3sB(o)->yaw)) - 0x10000);
  b3sRow(o, 1);
  if (!gmBoss3FinalZone()) gmSoundPlayBossMusic();
  b3sNext(o, b3sEntryTurn);
}
void b3sEnterEntry(GM_OBJ_WORK* o) {
  b3sFace(o, false);
  b3sB(o)->yaw = kGmBoss3YawRight;
  b3sRow(o, 1);
  // In the final zone the fight starts in this state, so the hold set at creation has not been
  // lifted by state 1.
  o->moveFlags &= ~kB3sNoMoveCb;
  b3sSt(o) &= ~kB3sJets;
  b3sB(o)->timer = 120;
  // The route's speed factor ends here; later states move the body by eased moves or by fixed
  // speeds.
  o->move = gmObjMove;
  b3sNext(o, b3sEntryWait);
}

// --- state 4: the attack cycle ---
void b3sCycleRestart(GM_OBJ_WORK* o) {
  if (!b3sCount(o)) return;
  // Entering state 4 again runs its leave and enter functions, which sends the body back to the
  // middle for a new pick.
  gmBoss3SetState(o, 4);
  gmGmkChildrenReleaseAll(gmBoss3FindArena());
}
void b3sCycleLastWait(GM_OBJ_WORK* o) {
  if (!b3sCount(o)) return;
  gmGmkChildrenUpdateAll(gmBoss3FindArena());
  b3sB(o)->timer = 30;
  b3sNext(o, b3sCycleRestart);
}
void b3sCycleSecondMove(GM_OBJ_WORK* o) {
  if (!b3sTurnAndMove(o)) return;
  GM_BOSS3_WORK* b = b3sB(o);
  b3sRowByFacing(o, 7, 6);
  // The pattern keeps running during the second move, so the move's frames come off the wait. The
  // 90 added in the final zone make up for its first wait of 150 instead of 240. A result of 0 or
  // less ends the wait on the next call.
  b->timer = gmGmkCrusherPatternTime(b->slot) - int32_t(b->eased.moveFrames) - 120 + (gmBoss3FinalZone() ? 90 : 0);
  b3sSt(o) &= ~kB3sJets;
  b3sNext(o, b3sCycleLastWait);
}
void b3sCycleFirstWait(GM_OBJ_WORK* o) {
  if (!b3sCount(o)) return;
  GM_BOSS3_WORK* b = b3sB(o);
  // Only slot 2 has a second offset; the others stay in place and wait out the pattern from here.
  if (gmBoss3PlanSlotMove(1, o, b->slot, kGmBoss3Speed)) {
    b3sTurnToMove(o);
    b3sSt(o) |= kGmBoss3JetReq;
    b3sRow(o, 1);
    b3sNext(o, b3sCycleSecondMove);
    return;
  }
  b->timer = gmGmkCrusherPatternTime(b->slot) - 120;
  b3sRowByFacing(o, 7, 6);
  b3sNext(o, b3sCycleLastWait);
}
void b3sCyclePattern(GM_OBJ_WORK* o) {
  if (!b3sEnded(o)) return;
  GM_BOSS3_WORK* b = b3sB(o);
  // The slot number is also the arena's pattern number, so the body's moves and the crushers stay
  // matched.
  if (GM_OBJ_WORK* arena = gmBoss3FindArena()) gmGmkCrusherArenaSetPattern(arena, b->slot);
  b->timer = gmBoss3FinalZone() ? 150 : 240;
  b3sRowByFacing(o, 7, 6);
  b3sNext(o, b3sCycleFirstWait);
}
void b3sCycleFirstMove(GM_OBJ_WORK* o) {
  if (!b3sTurnAndMove(o)) return;
  b3sRow(o, 5);
  b3sSt(o) &= ~kB3sJets;
  b3sNext(o, b3sCyclePattern);
}
void b3sCyclePick(GM_OBJ_WORK* o) {
  if (!b3sEnded(o)) return;
  GM_BOSS3_WORK* b = b3sB(o);
  // The slot is kept in the work because the later sub-steps need it for the pattern, the second
  // offset and the times.
  b->slot = gmBoss3PickSlot(o);
  if (gmBoss3PlanSlotMove(0, o, b->slot, kGmBoss3Speed)) {
    b3sTurnToMove(o);
    b3sSt(o) |= kGmBoss3JetReq;
    b3sRow(o, 1);
    b3sNext(o, b3sCycleFirstMove);
    return;
  }
  // Slots 0, 1 and 2 have no first offset and go straight to the motion that precedes the pattern.
  b3sRow(o, 5);
  b3sNext(o, b3sCyclePattern);
}
void b3sCycleToMiddle(GM_OBJ_WORK* o) {
  if (!b3sTurnAndMove(o)) return;
  b3sRowByFacing(o, 4, 3);
  b3sSt(o) &= ~kB3sJets;
  b3sNext(o, b3sCyclePick);
}
void b3sEnterCycle(GM_OBJ_WORK* o) {
  b3sRow(o, 1);
  const GM_MAP_COLL& c = gmCameraBounds();
  const float middle = float(c.left + (c.right - c.left) / 2);
  // A body 120 from the middle needs 120 / 1.6 = 75 frames. One already there gives 0, which the
  // move start takes as 1 frame.
  gmBoss3MoveStart(o, middle, o->pos.y, std::fabs(middle - o->pos.x) / kGmBoss3Speed);
  b3sTurnToMove(o);
  b3sSt(o) |= kGmBoss3JetReq;
  b3sNext(o, b3sCycleToMiddle);
}

// --- state 5: the defeat ---
void b3sDefeatEnd(GM_OBJ_WORK* o) {
  if (b3sCount(o)) gmBoss3SetState(o, 6);
}
void b3sDefeatFade(GM_OBJ_WORK* o) {
  GM_BOSS3_WORK* b = b3sB(o);
  gmBossWhiteoutStep(&b->whiteout);
  if (!b3sCount(o)) return;
  // The change of look waits until the whiteout has been stepped for 40 frames.
  if (GM_MODEL* m = o->model) {
    m->flags |= kB3sFadeLook;
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
  // The part has its own model, so it is asked through the status word to change its look as well.
  b3sSt(o) |= kGmBoss3Fade;
  gmBoss3DefeatSmoke(o);
  gmBoss3DefeatSmoke2(o);
  b->timer = 120;
  b3sNext(o, b3sDefeatEnd);
}
void b3sDefeatBlow(GM_OBJ_WORK* o) {
  GM_BOSS3_WORK* b = b3sB(o);
  gsSndPlayCue(nullptr, "Boss0_03", 0);
  if (gmPadVibWork) {
    const GM_PAD_VIB_REQUEST q{kGmPadVibConstant, 120.0f, 0.0f, 0.0f, 0.0f, kB3sDefeatRumble, kB3sDefeatRumble, 0};
    gmPadVibStart(0, q);
  }
  gmBossWhiteoutStart(&b->whiteout);
  if (GM_EFF_WORK* e = gmEffSpawn(8, o)) e->obj.pos.z = o->pos.z + 32.0f;
  // The 1000 points go to the player in slot 0, if there is one.
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += 1000;
  b->timer = 40;
  b3sNext(o, b3sDefeatFade);
}
void b3sDefeatBlast(GM_OBJ_WORK* o) {
  gmBossExplosionStep(&b3sB(o)->explosion);
  if (b3sCount(o)) b3sNext(o, b3sDefeatBlow);
}
void b3sDefeatWait(GM_OBJ_WORK* o) {
  if (!b3sCount(o)) return;
  GM_BOSS3_WORK* b = b3sB(o);
  b->explosion = GM_BOSS_EXPLOSION{gmObjHandle(o), 0, 10, 30, o->pos.x, o->pos.y, 80.0f, 80.0f};
  b->timer = 120;
  b3sNext(o, b3sDefeatBlast);
}
void b3sEnterDefeat(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  b3sStop(o);
  o->dispFlags |= kGmDispHeld;
  gmStageObj(o)->stageFlags |= kB3sNoTarget;
  // The defeat takes 321 calls in all: 40 of waiting, 120 of explosions, 1 for the blow, 40 of
  // whiteout and 120 before state 6.
  b3sB(o)->timer = 40;
  // The cycle may have been cut off inside a pattern, so its closing pair of arena calls is made
  // here instead: the update now and the release when this state is left.
  gmGmkChildrenUpdateAll(gmBoss3FindArena());
  gmSoundReturnToStageMusic();
  b3sNext(o, b3sDefeatWait);
}
void b3sLeaveDefeat(GM_OBJ_WORK* o) {
  // The no-target flag set on entry is not cleared here, so it stays on during the flight off.
  o->dispFlags &= ~kGmDispHeld;
  o->flags &= ~kGmObjDefeated;
  gmGmkChildrenReleaseAll(gmBoss3FindArena());
}

// --- state 6: the flight off ---
// The body leaves at a constant speed whatever the enter set.
void b3sExitCap(GM_OBJ_WORK* o) {
  o->speed.x = 1.5f;
  o->speed.y = -0.3f;
  o->accel = GM_VEC3{};
}
void b3sExitGone(GM_OBJ_WORK* o) {
  b3sExitCap(o);
  if (o->pos.x < float(gmCameraBounds().right) + 64.0f) return;
  // This event tells the stage object that the body has gone. Dropping the sub-step afterwards
  // means it is raised once.
  if (GM_OBJ_WORK* stage = gmBoss3StageOf(o)) gmBossEvents(stage) |= kGmBoss3BodyGone;
  b3sNext(o, nullptr);
}
void b3sExitTurn(GM_OBJ_WORK* o) {
  b3sExitCap(o);
  if (gmBoss3TurnStep(o) > 0.0f) return;
  // In the final zone the camera limit is not spawned, and the arena's record and gate are left to
  // b3lFinalEnd.
  if (!gmBoss3FinalZone()) {
    gmGmkSpawnCameraLimit(4);
    if (GM_OBJ_WORK* arena = gmBoss3FindArena()) {
      if (GM_EVT_REC* rec = gmStageObj(arena)->rec) rec->last |= 0x100;
      gmGmkCrusherGateLower(b3sGate(arena, 1));
    }
  }
  gmEffSpawnBoss(1, o);
  b3sNext(o, b3sExitGone);
}
void b3sEnterExit(GM_OBJ_WORK* o) {
  o->speed.x = o->speed.y = 0.0f;
  o->accel.x = 0.08f;
  o->accel.y = 0.01f;
  if (b3sLeft(o)) {
    b3sFace(o, false);
    b3sTurnBy(o, int32_t(uint16_t(kGmBoss3YawRight - b3sB(o)->yaw)));
  }
  o->flags |= kGmObjDefeated;
  o->moveFlags |= kB3sExitMove;
  b3sYawByFacing(o);
  gmBoss3BodySetMotionRow(o, 8, 1);
  // The part reads this bit in its own frame, starts its smoke if none burns and drops its
  // reaction hook.
  b3sSt(o) |= kGmBoss3PartDefeat;
  b3sNext(o, b3sExitTurn);
}
void b3sLeaveExit(GM_OBJ_WORK* o) { o->flags &= ~kGmObjDefeated; }

}  // namespace

// Both tables are indexed by state number, so their order must match the numbers passed to
// gmBoss3SetState.
const GM_OBJ_FUNC gmBoss3StateEnter[kGmBoss3States] = {
    nullptr, b3sEnterWait, b3sEnterRoute, b3sEnterEntry, b3sEnterCycle, b3sEnterDefeat, b3sEnterExit,
};
// States 2, 3 and 4 share one leave function, so a defeat that strikes in the middle of a move
// also puts out the jet.
const GM_OBJ_FUNC gmBoss3StateLeave[kGmBoss3States] = {
    nullptr, b3sLeaveWait, b3sLeaveJets, b3sLeaveJets, b3sLeaveJets, b3sLeaveDefeat, b3sLeaveExit,
};
