// Boss1's body states (1 entrance, 2 pose, 3 advance, 4 sway and slide, 5
// jump attacks, 7 defeat, 8 exit), the movement routines they use and the
// body's effects.
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "game/bosses/boss1/gmBoss1.h"
#include "game/bosses/common/gmBossEase.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossNodePlace.h"
#include "game/bosses/common/gmBossRowLoad.h"
#include "game/gimmicks/course/gmGmkCameraLimitObj.h"
#include "game/gimmicks/common/gmGmkCommon.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEffInst.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"

namespace {

// ORed into so.stageFlags on entering states 1, 2 and 7. The leave functions of states 1 and 2
// clear it again, while state 7 has no such cleanup, so it stays set through the exit.
constexpr uint32_t kB1sNoTarget = 0x8000;
constexpr uint16_t kB1sRumble = 0x4000;
constexpr int32_t kB1sSpinStep = 819;
constexpr int32_t kB1sAttackTurnStep = 1092;
// Phases are 16-bit angles in which 0x10000 is a full turn. 72 frames of 455 add up to 32760, just
// under half a turn, so the sine rises from 0 to 1 and falls back to about 0. Change the step and
// the frame count together, or the sway will not end on its anchor.
constexpr int32_t kB1sSwayStep = 455;
constexpr int32_t kB1sSwayFrames = 72;
constexpr int32_t kB1sSlideLength = 56;
constexpr int32_t kB1sReturnStep = 546;
constexpr int32_t kB1sHalfTurn = 32767;

GM_BOSS1_BODY_WORK* b1sB(GM_OBJ_WORK* o) { return gmBoss1Body(o); }
uint32_t& b1sSt(GM_OBJ_WORK* o) { return gmBossStatus(o); }
float b1sBL() { return float(gmCameraBounds().left); }
float b1sBR() { return float(gmCameraBounds().right); }
float b1sBM() { return b1sBL() + (b1sBR() - b1sBL()) / 2.0f; }
bool b1sFacingLeft(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispMirrorX) != 0; }
void b1sSetFacing(GM_OBJ_WORK* o, bool left) {
  o->dispFlags = left ? (o->dispFlags | kGmDispMirrorX) : (o->dispFlags & ~kGmDispMirrorX);
}
void b1sStop(GM_OBJ_WORK* o) {
  o->speed = GM_VEC3{};
  o->accel = GM_VEC3{};
}
// Snaps the yaw to the facing and drops the start and offset of any turn, so a turn still in
// progress must not be stepped afterwards without being started again.
void b1sYawByFacing(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  b->yaw = b1sFacingLeft(o) ? kGmBoss1YawLeft : kGmBoss1YawRight;
  b->turnStart = 0;
  b->turnOffset = 0;
}
// Only the bottom edge varies: states 3 and 4 and the start of state 5 use 16, while a jump and
// the leave functions use 24. The z range is carried over from the box itself.
void b1sHurtBox(GM_OBJ_WORK* o, int16_t bottom) {
  GM_HIT_BOX& h = b1sB(o)->so.box[0];
  gmHitBoxSet(&h, -24, -24, 24, bottom, h.zMin, h.zMax);
  h.flags |= kGmHitActive;
}
// Switching off both shrinks the box to zero size and sets kGmHitDisabled. kGmHitActive stays set
// either way, so test the disabled bit to learn whether the box can strike.
void b1sStrikeBox(GM_OBJ_WORK* o, bool on) {
  GM_HIT_BOX& h = b1sB(o)->so.box[1];
  const int16_t e = on ? 16 : 0;
  gmHitBoxSet(&h, int16_t(-e), int16_t(-e), e, e, h.zMin, h.zMax);
  h.flags |= kGmHitActive;
  h.flags = on ? (h.flags & ~kGmHitDisabled) : (h.flags | kGmHitDisabled);
}
GM_OBJ_WORK* b1sPiece(GM_OBJ_WORK* o, int i) { return gmObjGet(b1sB(o)->pieces[i]); }
GM_OBJ_WORK* b1sController(GM_OBJ_WORK* o) { return gmBoss1Controller(o); }
void b1sCue(const char* name) { gsSndPlayCue(nullptr, name, 0); }
void b1sRumbleLead(float frames) { gmGmkRumble(0, kB1sRumble, frames); }

// --- state 1: entrance ---
void b1sIntroLand(GM_OBJ_WORK* o);
void b1sIntroWalk(GM_OBJ_WORK* o);
void b1sIntroPause(GM_OBJ_WORK* o) {
  if (--b1sB(o)->timer <= 0) gmBoss1ChangeState(o, 2);
}
void b1sIntroWalk(GM_OBJ_WORK* o) {
  // The walk goes left, so the first x at or below the mark ends it. The position is then snapped
  // so that the next states start from exactly 192 units inside the left bound.
  if (o->pos.x > b1sBL() + 192.0f) return;
  b1sSt(o) &= ~(kGmBoss1DustKeep | kGmBoss1ReqDust);
  b1sStop(o);
  o->pos.x = b1sBL() + 192.0f;
  b1sB(o)->timer = 10;
  b1sB(o)->step = b1sIntroPause;
}
void b1sIntroLand(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  if (o->pos.y < b->floorY) return;
  b1sSt(o) |= kGmBoss1ReqDust;
  o->pos.y = b->floorY;
  // Y grows downwards: the body sinks at 1 unit a frame until it reaches floorY, then the same
  // speed is turned into a walk to the left.
  o->accel = GM_VEC3{};
  o->speed = GM_VEC3{-1.0f, 0.0f, 0.0f};
  b->step = b1sIntroWalk;
}
void b1sIntroSink(GM_OBJ_WORK* o) {
  if (gmStageStatus & kGmStBoundsMoving) return;
  o->speed = GM_VEC3{0.0f, 1.0f, 0.0f};
  b1sB(o)->step = b1sIntroLand;
}
// Waiting takes two steps because the bounds are not yet moving when the state begins. This step
// waits for the movement to start and b1sIntroSink waits for it to end; testing only for the end
// would start the descent at once.
void b1sIntroWait(GM_OBJ_WORK* o) {
  if (gmStageStatus & kGmStBoundsMoving) b1sB(o)->step = b1sIntroSink;
}
void b1sEnterIntro(GM_OBJ_WORK* o) {
  // kGmObjDefeated is also used on a living boss: states 1 and 2 hold it for their whole length,
  // so it cannot be read as proof that the boss has been beaten.
  o->flags |= kGmObjDefeated;
  b1sSt(o) |= kGmBoss1StrikerNoHit | kGmBoss1PartsHidden;
  gmBoss1SetMotionSet(0, o, 1);
  b1sStop(o);
  b1sB(o)->so.stageFlags |= kB1sNoTarget;
  b1sYawByFacing(o);
  b1sB(o)->step = b1sIntroWait;
}
void b1sLeaveIntro(GM_OBJ_WORK* o) {
  b1sSt(o) &= ~(kGmBoss1DustKeep | kGmBoss1ReqDust | kGmBoss1StrikerNoHit | kGmBoss1PartsHidden);
  b1sB(o)->so.stageFlags &= ~kB1sNoTarget;
  o->flags &= ~kGmObjDefeated;
}

// --- state 2: pose ---
void b1sPoseStep(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  // The timer starts at 95, so the 95th call lets the striker hit again while the pose may still
  // be playing. The test for a positive timer makes this happen once, and b1sLeavePose clears the
  // flag too in case the motion ends sooner.
  if (b->timer > 0 && --b->timer == 0) b1sSt(o) &= ~kGmBoss1StrikerNoHit;
  if (gmBossIsMotionDone(o)) gmBoss1ChangeState(o, 3);
}
void b1sEnterPose(GM_OBJ_WORK* o) {
  b1sSt(o) |= kGmBoss1StrikerNoHit;
  o->flags |= kGmObjDefeated;
  gmBoss1SetMotionSet(2, o, 0);
  b1sSt(o) &= ~kGmBoss1PartsHidden;
  b1sStop(o);
  b1sB(o)->so.stageFlags |= kB1sNoTarget;
  b1sB(o)->timer = 95;
  b1sCue("Boss1_01");
  b1sB(o)->step = b1sPoseStep;
}
void b1sLeavePose(GM_OBJ_WORK* o) {
  b1sB(o)->so.stageFlags &= ~kB1sNoTarget;
  b1sSt(o) &= ~kGmBoss1StrikerNoHit;
  o->flags &= ~kGmObjDefeated;
}

// --- state 3: advance ---
void b1sAdvanceStep(GM_OBJ_WORK* o) {
  b1sYawByFacing(o);
  if (!gmBoss1AdvanceStep(o)) return;
  gmBoss1ChangeState(o, 4);
  if (GM_OBJ_WORK* s = b1sPiece(o, 1); s && s->model) s->model->blendStep = 0.01f;
}
void b1sEnterAdvance(GM_OBJ_WORK* o) {
  b1sHurtBox(o, 16);
  o->flags &= ~kGmObjDefeated;
  gmBoss1SetMotionSet(3, o, 0);
  if (GM_OBJ_WORK* s = b1sPiece(o, 1); s && s->model) s->model->motionFrame[0] = 160.0f;
  b1sSetFacing(o, o->pos.x >= b1sBM());
  b1sSt(o) |= kGmBoss1ReqDust;
  o->speed.x = 0.0f;
  // At 0.02 a frame it takes about 90 frames to reach the 1.8 limit that gmBoss1AdvanceStep
  // applies. The acceleration is always to the left, whichever way the body faces.
  o->accel.x = -0.02f;
  b1sB(o)->step = b1sAdvanceStep;
}
void b1sLeaveHurtBox(GM_OBJ_WORK* o) {
  b1sSt(o) &= ~(kGmBoss1DustKeep | kGmBoss1ReqDust);
  b1sHurtBox(o, 24);
}

// --- state 4: sway and slide ---
void b1sSlideStep(GM_OBJ_WORK* o) {
  b1sYawByFacing(o);
  GM_OBJ_WORK* c = b1sController(o);
  // Hit points are tested only during a slide, so a hit that brings them to 3 during the sway
  // takes effect when the next slide begins. The return keeps the old slide from moving the body
  // after the state has changed.
  if (c && gmBoss1Stage(c)->hitPoints <= 3) {
    if (!gmBossFinalZone()) gmSoundPlayBossMusic();
    gmBoss1ChangeState(o, 5);
    return;
  }
  if (gmBoss1SlideStep(o)) gmBoss1ChangeState(o, 4);
}
void b1sSwayStep(GM_OBJ_WORK* o) {
  // Both steps are called before either result is tested. Joining the calls with && would stop the
  // turn from advancing until the sway had ended.
  const int sway = gmBoss1SwayStep(o);
  const int turn = gmBoss1TurnStep(o);
  if (!sway || !turn) return;
  gmBoss1FaceArenaSide(o);
  b1sB(o)->slideLength = kB1sSlideLength;
  b1sB(o)->slideFrame = 0;
  // Takes the first slide frame at once, so the body does not rest for a frame on the anchor.
  // slideLength and slideFrame must be set before this call.
  gmBoss1SlideStep(o);
  b1sSt(o) |= kGmBoss1ReqDust;
  b1sCue("Boss1_02");
  b1sB(o)->step = b1sSlideStep;
}
void b1sEnterSway(GM_OBJ_WORK* o) {
  b1sHurtBox(o, 16);
  o->flags &= ~kGmObjDefeated;
  gmBoss1SetMotionSet(4, o, b1sFacingLeft(o) ? 1 : 0);
  // The spin must start before the sway, because it updates the facing from which gmBoss1SwayStart
  // picks its anchor. With the old facing the body would jump 96 units to the other anchor. The
  // motion set above is chosen from the facing before the spin.
  gmBoss1SpinStart(o);
  gmBoss1SwayStart(o);
  b1sSt(o) &= ~(kGmBoss1DustKeep | kGmBoss1ReqDust);
  b1sB(o)->step = b1sSwayStep;
}

// --- state 5: jump attacks ---
void b1sJumpOff(GM_OBJ_WORK* o) {
  b1sHurtBox(o, 24);
  b1sStrikeBox(o, true);
  // Both flags hold from take-off. Landing clears kGmBoss1NoHurt only, and b1sLeaveAttack clears
  // both, since the state can be left in mid-jump.
  b1sSt(o) |= kGmBoss1StrikerRotates | kGmBoss1NoHurt;
  gmBoss1SetMotionSet(7, o, 0);
  gmBoss1JumpStart(o, b1sFacingLeft(o));
  b1sCue("Boss1_04");
  b1sB(o)->attackStep = 3;
}
// Steps 1 and 2 run once, as the turn and the wind-up. After that steps 3 (jump), 4 (landing) and
// 5 (move back) repeat, and nothing in this function ends the loop; it stops when the state is
// changed from elsewhere.
void b1sAttackStep(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  switch (b->attackStep) {
    case 1:
      if (!gmBoss1TurnStep(o)) return;
      gmBoss1SetMotionSet(6, o, 0);
      b->cueTimer = 110;
      b->cueOn = 1;
      b->cueCount = 3;
      b->attackStep = 2;
      return;
    case 2: {
      gmBoss1CueStep(o);
      const GM_OBJ_WORK* s = b1sPiece(o, 1);
      // A missing striker counts as released. The cast relies on piece 1 being a
      // GM_BOSS1_STRIKER_WORK that begins with its GM_OBJ_WORK.
      if (!s || !(reinterpret_cast<const GM_BOSS1_STRIKER_WORK*>(s)->flags & kGmBoss1StrikerHold)) {
        b1sSt(o) |= kGmBoss1StrikerRotates;
      }
      if (gmBossIsMotionDone(o)) b1sJumpOff(o);
      return;
    }
    case 3: {
      const int landed = gmBoss1JumpStep(o);
      // The body may land before the motion ends. gmBoss1JumpStep keeps returning 1 meanwhile,
      // because it leaves the speed at zero on the target.
      if (!landed || !gmBossIsMotionDone(o)) return;
      b1sHurtBox(o, 24);
      b1sStrikeBox(o, true);
      b1sSt(o) = (b1sSt(o) & ~kGmBoss1NoHurt) | kGmBoss1ReqShock;
      gmCameraShakeState.disp = GM_VEC3{0.0f, 16.0f, 0.0f};
      gmCameraShakeState.step = GM_VEC3{1.0f, 1.0f, 1.0f};
      b1sCue("Boss1_05");
      b1sRumbleLead(30.0f);
      gmBoss1SetMotionSet(8, o, 0);
      if (GM_OBJ_WORK* s = b1sPiece(o, 1); s && s->model) {
        s->model->motionSpeed[0] = 0.0f;
        b->speedHold[1] = GM_BOSS1_SPEED_HOLD{1, 1};
      }
      b->cueTimer = 70;
      b->cueOn = 1;
      b->cueCount = 2;
      b->attackStep = 4;
      return;
    }
    case 4:
      gmBoss1CueStep(o);
      if (!gmBossIsMotionDone(o)) return;
      b1sStrikeBox(o, false);
      gmBoss1SetMotionSet(9, o, 0);
      b->returnStart = QX_VECTOR{o->pos.x, o->pos.y, o->pos.z};
      // The two branches mirror each other. A jump to the left lands at 176 from the left bound,
      // moves on to 128 and turns right; the next jump lands at 208, moves on to 256 and turns
      // left. From yaw 0xBFFF to 0x3FFF the difference is 0x8000, less 0x10000 is -32768; the way
      // back is +32768, so both turns sweep the same half circle.
      if (b1sFacingLeft(o)) {
        b->returnTarget = QX_VECTOR{b1sBL() + 128.0f, b->floorY, 0.0f};
        b1sSetFacing(o, false);
        gmBoss1TurnStart(o, 0x3FFF, 90, 0);
      } else {
        b->returnTarget = QX_VECTOR{b1sBL() + 256.0f, b->floorY, 0.0f};
        b1sSetFacing(o, true);
        gmBoss1TurnStart(o, 0xBFFF, 90, 1);
      }
      b->returnPhase = 0;
      b->attackStep = 5;
      return;
    case 5: {
      const int turned = gmBoss1TurnStep(o);
      const int back = gmBoss1ReturnStep(o);
      if (turned && back) b1sJumpOff(o);
      return;
    }
    default:
      return;
  }
}
void b1sEnterAttack(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  gmBoss1SetMotionSet(5, o, 0);
  // State 4 can hand over in the middle of a slide, so the body may stand anywhere between the
  // slide ends. The first jump copes with this by measuring from the current position.
  b1sStop(o);
  b1sYawByFacing(o);
  b1sHurtBox(o, 16);
  b->turnStart = b->yaw;
  b->turnPhase = 0;
  b->turnStep = kB1sAttackTurnStep;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // Turns towards the player in slot 0, with a negative delta to the left and a positive one to
  // the right. With no such player the body turns right.
  if (lead && o->pos.x > lead->obj.pos.x) {
    b1sSetFacing(o, true);
    b->turnDelta = int32_t(uint16_t(0xBFFF - b->yaw)) - 0x10000;
  } else {
    b1sSetFacing(o, false);
    b->turnDelta = int32_t(uint16_t(0x3FFF - b->yaw));
  }
  b->attackStep = 1;
  b->step = b1sAttackStep;
}
void b1sLeaveAttack(GM_OBJ_WORK* o) {
  b1sSt(o) &= ~(kGmBoss1StrikerRotates | kGmBoss1NoHurt);
  b1sStrikeBox(o, false);
  b1sHurtBox(o, 24);
}

// --- state 7: defeat ---
void b1sDefeatFade(GM_OBJ_WORK* o);
// A step of its own, so the requests and effects of b1sDefeatFade get one frame before state 8
// begins.
void b1sDefeatExit(GM_OBJ_WORK* o) { gmBoss1ChangeState(o, 8); }
void b1sDefeatFade(GM_OBJ_WORK* o) {
  if (--b1sB(o)->timer > 0) return;
  if (GM_MODEL* m = o->model) {
    m->layerBlendOn = 1;
    m->layerBlend[0] = GM_MODEL_LAYER{2, 0.5f};
  }
  b1sSt(o) |= kGmBoss1ReqPartsFade;
  gmBoss1SpawnSmoke(o);
  gmBoss1SpawnSparks(o);
  gmBoss1SpawnDebris(o);
  b1sB(o)->step = b1sDefeatExit;
}
void b1sDefeatBurst(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  // Runs before the timer test, so the bursts are stepped on all 120 calls, including the one that
  // sets off the final explosion.
  gmBoss1BurstStep(&b->burst);
  if (--b->timer > 0) return;
  b1sSt(o) |= kGmBoss1ReqChain;
  b1sCue("Boss0_03");
  gmBossWhiteFlash();
  b1sRumbleLead(120.0f);
  if (GM_EFF_WORK* e = gmEffSpawn(8, o)) e->obj.pos.z = o->pos.z + 32.0f;
  b->timer = 40;
  if (GM_PLY_WORK* lead = gmPlyOfSlot(0)) lead->score += 1000;
  b->step = b1sDefeatFade;
}
void b1sDefeatWait(GM_OBJ_WORK* o) {
  GM_BOSS1_BODY_WORK* b = b1sB(o);
  if (--b->timer > 0) return;
  b->burst = GM_BOSS1_BURST{gmObjHandle(o), 0, 0, 10, 10, o->pos.x, o->pos.y, 80.0f, 80.0f};
  b->timer = 120;
  b->step = b1sDefeatBurst;
}
void b1sEnterDefeat(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  b1sStop(o);
  // The held flag lasts through the whole of state 7 and is cleared by b1sEnterExit.
  o->dispFlags |= kGmDispHeld;
  b1sSt(o) |= kGmBoss1Beaten;
  b1sB(o)->so.stageFlags |= kB1sNoTarget;
  b1sB(o)->timer = 40;
  gmSoundReturnToStageMusic();
  b1sB(o)->step = b1sDefeatWait;
}

// --- state 8: exit ---
void b1sExitLeft(GM_OBJ_WORK* o) {
  GM_OBJ_WORK* c = b1sController(o);
  if (c) gmBossEvents(c) |= kGmBoss1BodyLeft;
  b1sB(o)->step = nullptr;
}
void b1sExitEffect(GM_OBJ_WORK* o) {
  if (GM_EFF_WORK* e = gmEffSpawnBoss(1, o)) gmEffSetOffset(e, -16.0f, 0.0f, 0.0f);
  b1sSt(o) |= kGmBoss1ExitEffect;
}
void b1sExitRun(GM_OBJ_WORK* o) {
  const int done = gmBoss1ExitStep(o);
  // The exit effect starts 32 units before the right bound. kGmBoss1ExitEffect makes it happen
  // once, and outside the final zone it also limits the camera limit object to a single spawn.
  const bool near = o->pos.x >= b1sBR() - 32.0f;
  if (gmBossFinalZone()) {
    if (near && !(b1sSt(o) & kGmBoss1ExitEffect)) b1sExitEffect(o);
    // In the final zone, passing the right bound by 96 units is enough to report the body gone.
    // Elsewhere only gmBoss1ExitStep decides, using the map's own edges.
    if (done || o->pos.x >= b1sBR() + 96.0f) b1sExitLeft(o);
    return;
  }
  if (near && !(b1sSt(o) & kGmBoss1ExitEffect)) {
    b1sExitEffect(o);
    gmGmkSpawnCameraLimit(kGmGmkEdgeRight);
  }
  if (done) b1sExitLeft(o);
}
void b1sExitTurn(GM_OBJ_WORK* o) {
  if (!gmBoss1TurnStep(o)) return;
  gmBoss1ExitStart(o);
  b1sB(o)->step = b1sExitRun;
}
void b1sEnterExit(GM_OBJ_WORK* o) {
  o->flags |= kGmObjDefeated;
  o->dispFlags &= ~kGmDispHeld;
  gmBoss1SetMotionSet(12, o, 0);
  b1sSt(o) |= kGmBoss1ReqLastSmoke;
  // The last argument picks the shorter way round. A yaw 0x3000 past the target gives 12288, which
  // is not above 32766, so the turn goes back by 0x3000 instead of forward by 0xD000.
  gmBoss1TurnStart(o, kGmBoss1YawRight, 90, uint16_t(b1sB(o)->yaw - kGmBoss1YawRight) > 32766);
  b1sB(o)->step = b1sExitTurn;
}

// --- effects ---
GM_BOSS_NODE_TABLE* b1sBodyTable(GM_OBJ_WORK* eff) {
  GM_OBJ_WORK* body = gmObjGet(eff->parent);
  return body ? &b1sB(body)->nodeTable : nullptr;
}
void b1sNodeFollowMain(GM_OBJ_WORK* eff) {
  if (GM_BOSS_NODE_TABLE* t = b1sBodyTable(eff)) gmBossPlaceAtNodeEffect(eff, t, 2, 1, nullptr);
}
void b1sDustMain(GM_OBJ_WORK* eff) {
  gmObjKillAfterMotion(eff);
  GM_OBJ_WORK* body = gmObjGet(eff->parent);
  // The dust lives only as long as its body exists and keeps kGmBoss1DustKeep set, so clearing
  // that flag is how the states end it.
  if (!body || !(gmBossStatus(body) & kGmBoss1DustKeep)) gmObjEffectStop(eff);
  b1sNodeFollowMain(eff);
}
void b1sDebrisMain(GM_OBJ_WORK* eff) {
  // Cleared on every call, so that following the parent does not compete with the placement at the
  // node done next.
  eff->flags &= ~kGmObjFollowParent;
  b1sNodeFollowMain(eff);
}
GM_EFF_WORK* b1sBodyEffect(int32_t id, GM_OBJ_WORK* body, float z, GM_OBJ_FUNC main) {
  GM_EFF_WORK* e = gmEffSpawnBoss(id, body);
  if (!e) return nullptr;
  e->inst.offset.z = z;
  e->obj.main2 = main;
  return e;
}

}  // namespace

// Indexed by state number, like gmBoss1LeaveTable, so the order of both must match. State 0 has no
// functions and state 6 does nothing.
const GM_OBJ_FUNC gmBoss1EnterTable[kGmBoss1States] = {nullptr,    b1sEnterIntro, b1sEnterPose,   b1sEnterAdvance, b1sEnterSway,
                                                       b1sEnterAttack, gmObjNop,  b1sEnterDefeat, b1sEnterExit};
// States 7 and 8 undo nothing on leaving, so what b1sEnterDefeat sets stays in force unless a
// later step clears it.
const GM_OBJ_FUNC gmBoss1LeaveTable[kGmBoss1States] = {nullptr,      b1sLeaveIntro,   b1sLeavePose, b1sLeaveHurtBox, b1sLeaveHurtBox,
                                                       b1sLeaveAttack, gmObjNop,     gmObjNop,  gmObjNop};

// The caller picks the direction, and the delta is not shortened. From 0x1000 to 0x3000 it is
// +0x2000 when positive is set and -0xE000 when it is not. If the yaw is already on the target,
// the results are 0 and a full turn of -0x10000.
void gmBoss1TurnStart(GM_OBJ_WORK* body, uint16_t target, int32_t frames, int positive) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  b->turnStart = b->yaw;
  b->turnOffset = 0;
  b->turnPhase = 0;
  const int32_t d = int32_t(uint16_t(target - b->yaw));
  b->turnDelta = positive ? d : d - 0x10000;
  b->turnStep = gmBossTurnPhaseStep(frames);
}

int gmBoss1TurnStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  const int done = gmBossTurnEase(&b->turnPhase, b->turnStep, b->turnDelta, &b->turnOffset);
  // The cast wraps the sum into 16 bits, so a turn may pass through zero: 0x3FFF with an offset of
  // -0x8000 gives 0xBFFF.
  b->yaw = uint16_t(b->turnStart + b->turnOffset);
  return done;
}

void gmBoss1SpinStart(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  const bool left = body->pos.x >= b1sBM();
  b1sSetFacing(body, left);
  b->turnStart = b->yaw;
  b->turnPhase = 0;
  b->turnStep = kB1sSpinStep;
  // The spin to the left facing always has a positive delta and the spin to the right a negative
  // one, however far the yaw has to go.
  b->turnDelta = left ? int32_t(uint16_t(kGmBoss1YawLeft - b->yaw))
                      : int32_t(uint16_t(kGmBoss1YawRight - b->yaw)) - 0x10000;
}

int gmBoss1AdvanceStep(GM_OBJ_WORK* body) {
  if (std::fabs(body->speed.x) >= 1.8f) {
    body->speed.x = -1.8f;
    body->accel.x = 0.0f;
  }
  if (body->pos.x > b1sBL() + 144.0f) return 0;
  body->pos.x = b1sBL() + 144.0f;
  b1sStop(body);
  return 1;
}

void gmBoss1SwayStart(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  b1sStop(body);
  b->swayStep = kB1sSwayStep;
  b->swayFrames = kB1sSwayFrames;
  b->swayPhase = 0;
  b->swayAnchor = b1sFacingLeft(body) ? b1sBL() + 240.0f : b1sBL() + 144.0f;
  // Uses up the first of the 72 frames, so x is already measured from the anchor when the state's
  // own step first runs.
  gmBoss1SwayStep(body);
}

int gmBoss1SwayStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  float offset = 0.0f;
  int done = 1;
  if (b->swayFrames > 0) {
    --b->swayFrames;
    b->swayPhase = (b->swayPhase + b->swayStep) & 0xFFFF;
    offset = qxSinAngle(b->swayPhase) * 32.0f;
    done = 0;
  }
  // The sway swings outwards from the slide range and back. Facing left it goes from 240 to about
  // 272 and returns, facing right from 144 to about 112. Once the frames run out the offset is 0,
  // which leaves the body exactly where the slide starts.
  if (!b1sFacingLeft(body)) offset = -offset;
  body->pos.x = b->swayAnchor + offset;
  return done;
}

void gmBoss1FaceArenaSide(GM_OBJ_WORK* body) { b1sSetFacing(body, body->pos.x >= b1sBM()); }

int gmBoss1SlideStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  float s = b1sBL() + 144.0f, e = b1sBL() + 240.0f;
  if (b1sFacingLeft(body)) std::swap(s, e);
  if (b->slideFrame < b->slideLength) {
    ++b->slideFrame;
    // The slide eases along the cosine from 30 to 150 degrees (5461 to 27306), so it starts and
    // stops at some speed instead of from rest. With 56 frames k is 390, and the last frame
    // reaches 27301; the call after it snaps x to the end and returns 1. The frame test also
    // guards the division, as a length of 0 never gets here.
    const int32_t k = qxTruncInt(21845.0f / float(b->slideLength));
    const float c0 = qxCosAngle(5461);
    body->pos.x = s + (e - s) * (c0 - qxCosAngle(b->slideFrame * k + 5461)) / (c0 - qxCosAngle(27306));
    return 0;
  }
  body->pos.x = e;
  return 1;
}

void gmBoss1JumpStart(GM_OBJ_WORK* body, int facing) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  b->jumpTarget = QX_VECTOR{facing ? b1sBL() + 176.0f : b1sBL() + 208.0f, gmBoss1Base() + 226.0f, 0.0f};
  // Both axes use the same divisor, so the body speeds up along a straight line to the target.
  // From 256 to 176 the x part is -80 / 1248, about -0.064.
  body->accel.x = (b->jumpTarget.x - body->pos.x) / 39.0f / 32.0f;
  body->accel.y = (b->jumpTarget.y - body->pos.y) / 39.0f / 32.0f;
  body->speed = GM_VEC3{};
}

int gmBoss1JumpStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  const float dx = b->jumpTarget.x - body->pos.x, dy = b->jumpTarget.y - body->pos.y;
  // The dot product is positive while the target is still ahead; zero or less means it was reached
  // or passed, and the body is snapped onto it. Zero speed also counts as landed, so the
  // acceleration from gmBoss1JumpStart must have reached the speed before the first call.
  if (dx * body->speed.x + dy * body->speed.y > 0.0f) return 0;
  b1sStop(body);
  body->pos.x = b->jumpTarget.x;
  body->pos.y = b->jumpTarget.y;
  return 1;
}

int gmBoss1ReturnStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  b->returnPhase += kB1sReturnStep;
  // 60 calls of 546 give 32760, so the 61st reaches the cap and snaps to the target. The cap lets
  // the function be called again, still returning 1, while the turn beside it finishes. The caller
  // must zero returnPhase and set both end points first.
  if (b->returnPhase >= kB1sHalfTurn) {
    b->returnPhase = kB1sHalfTurn;
    body->pos.x = b->returnTarget.x;
    body->pos.y = b->returnTarget.y;
    return 1;
  }
  // Maps the half turn to 0 to 1 with a soft start and stop. After 30 calls the phase is 16380 and
  // k about 0.5, so a move from 176 to 128 stands near 152.
  const float k = (1.0f - qxCosAngle(b->returnPhase)) / 2.0f;
  body->pos.x = b->returnStart.x + (b->returnTarget.x - b->returnStart.x) * k;
  body->pos.y = b->returnStart.y + (b->returnTarget.y - b->returnStart.y) * k;
  return 0;
}

void gmBoss1ExitStart(GM_OBJ_WORK* body) {
  b1sStop(body);
  body->accel.x = b1sFacingLeft(body) ? -0.1f : 0.1f;
  body->accel.y = -0.025f;
}

int gmBoss1ExitStep(GM_OBJ_WORK* body) {
  if (std::fabs(body->speed.x) >= 1.2f) {
    body->speed.x = 1.2f;
    // 1.2 to -0.3 is the same 4 to 1 slope as the accelerations in gmBoss1ExitStart, so the climb
    // keeps its angle when the speed becomes constant.
    body->speed.y = -0.3f;
    body->accel = GM_VEC3{};
  }
  if (body->pos.y < 0.0f || body->pos.x >= float(gmMapBounds().pixelWidth) + 64.0f) {
    b1sStop(body);
    return 1;
  }
  return 0;
}

void gmBoss1BurstStep(GM_BOSS1_BURST* burst) {
  if (burst->delay > 0) {
    --burst->delay;
    return;
  }
  const float r1 = float(kyRand()), r2 = float(kyRand());
  // Tested after the two draws, so a stopped burst still takes two random numbers on each call
  // once its delay is 0.
  if (burst->stop) return;
  GM_OBJ_WORK* owner = gmObjGet(burst->owner);
  b1sCue("Boss0_02");
  if (GM_EFF_WORK* e = gmEffSpawn(7, nullptr)) {
    // Spreads the effect evenly over a box centred on x and y: with a width of 80 and r1 at 16384
    // it lands on the centre, and with r1 at 0 it lands 40 to the left.
    e->obj.pos = GM_VEC3{burst->x - burst->width / 2.0f + burst->width * r1 / 32768.0f,
                         burst->y - burst->height / 2.0f + burst->height * r2 / 32768.0f,
                         (owner ? owner->pos.z : 0.0f) + 32.0f};
  }
  // With both intervals at 10 the delay is always 10. Those ten calls only count down, so effects
  // come 11 calls apart.
  burst->delay =
      burst->minInterval + qxTruncInt(float(kyRand()) / 32768.0f * float(burst->maxInterval - burst->minInterval));
}

// Plays the cue cueCount times. A timer of 110 and a count of 3 sound on calls 111, 127 and 143,
// since each gap is 15 counting calls plus the one that plays. One more pass then finds the count
// at 0 and leaves cueOn cleared.
void gmBoss1CueStep(GM_OBJ_WORK* body) {
  GM_BOSS1_BODY_WORK* b = b1sB(body);
  if (!b->cueOn) return;
  if (b->cueTimer > 0) {
    --b->cueTimer;
    return;
  }
  b->cueOn = 0;
  if (b->cueCount <= 0) return;
  --b->cueCount;
  b1sCue("Boss1_03");
  b->cueTimer = 15;
  b->cueOn = 1;
}

void gmBoss1SpawnDust(GM_OBJ_WORK* body) { b1sBodyEffect(4, body, -30.0f, b1sDustMain); }
void gmBoss1SpawnSmoke(GM_OBJ_WORK* body) { b1sBodyEffect(5, body, -32.0f, b1sNodeFollowMain); }
void gmBoss1SpawnSparks(GM_OBJ_WORK* body) { b1sBodyEffect(3, body, -32.0f, b1sNodeFollowMain); }
void gmBoss1SpawnDebris(GM_OBJ_WORK* body) {
  const GM_VEC3 at[3] = {{-8.0f, 4.0f, 28.0f}, {16.0f, 16.0f, 0.0f}, {-40.0f, 0.0f, 0.0f}};
  for (const GM_VEC3& p : at) {
    GM_EFF_WORK* e = gmEffSpawnBoss(2, body);
    // A failed spawn loses only that piece; the others are still tried.
    if (!e) continue;
    e->inst.offset = p;
    e->obj.scale = GM_VEC3{1.0f, 1.0f, 1.0f};
    e->obj.main2 = b1sDebrisMain;
  }
}
