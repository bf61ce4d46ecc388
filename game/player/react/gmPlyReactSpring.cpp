// Springs, the lane spring and the dash panels.
#include "game/player/react/gmPlyReactSpring.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/base/gmPlyBoxes.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/draw/gmPlyEffTask.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/react/gmPlyReact.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyStates_local.h"
#include "game/player/base/gmPlyTables.h"

namespace {

// Starts the states in which stage objects such as springs, panels, cannons, pipes and seesaws
// fling or hold the player, and runs the frame routines some of them need. An entry function
// switches the state, sets speeds, flags and motion, then either goes through gmPlyLaunch or
// installs a routine in stateFunc. The object's word slots hold timers and step marks whose
// meaning changes from state to state, so they count only for the state that set them. Flags and
// timers that must outlast gmPlyLaunch are set after it. Negative y speeds point up throughout.
constexpr int16_t kRivalStage = 7;
constexpr float kRivalStageTopSpeed = 9.0f;
constexpr float kLaneStep = 3.2f;
// Yaw given back per frame: the lane spring's starting turn of 0x6000 is gone after 32 frames.
constexpr uint16_t kLaneYawReturn = 0x300;
constexpr uint32_t kDispLaneTurned = 0x400;

void springCue(GM_PLY_WORK* p) { gsSndPlayCue(p->obj.cue, (p->status & kGmPlyStCart) ? "Lorry5" : "Spring", 0); }

// The rival fight's launches never push faster than 9 to the right.
void springRivalStageCap(GM_PLY_WORK* p) {
  if (gmStageNo == kRivalStage && p->obj.speed.x > kRivalStageTopSpeed) p->obj.speed.x = kRivalStageTopSpeed;
}

// The cart's new heading, reached the short way from the unwrapped one; the
// world turns with it. The difference is taken in 32-bit integers on purpose.
void springCartHeading(GM_PLY_WORK* p, int32_t heading) {
  // From a wide heading of 0xF000 to 0x1000 the difference is -0xE000, more than a half turn, so
  // the wide value becomes 0x11000: 0x2000 onward instead of 0xE000 back.
  const int32_t diff = heading - p->cartHeadingWide;
  p->cartHeading = static_cast<uint16_t>(heading);
  if ((static_cast<uint32_t>(std::abs(diff)) & 0xFFFFu) > 0x8000u)
    p->cartHeadingWide = diff < 0 ? heading + 0x10000 : heading - 0x10000;
  else
    p->cartHeadingWide = heading;
  // The cast drops whole turns, so the world angle stays in 16 bits while cartHeadingWide may lie
  // outside them.
  gmWorldAngle = static_cast<uint16_t>(p->cartHeadingWide);
}

// A time of 0 or less leaves the timer and the spring flag as they were; it does not clear them.
void springTimed(GM_PLY_WORK* p, float springTime) {
  if (springTime > 0.0f) {
    p->springTimer = springTime;
    p->status |= kGmPlyStSpring;
  }
}

}  // namespace

void gmPlySpringLaunch(GM_PLY_WORK* p, float vx, float vy, int clearSpeeds, float springTime, int32_t cartHeading,
                       int cartFlag) {
  GM_OBJ_WORK& o = p->obj;
  int launchMotion = 1;
  // The co-op pair shares one launch, so the pads of slots 0 and 1 both rumble; otherwise only the
  // pad of the player's own slot does.
  if (p->mode & kGmPlyMdCoopHold) {
    gmPlySwitchState(p, 54);
    for (float& v : p->coopValue) v = 0.0f;
    gmPlySetCoopStrikeBox(p);
    p->box[kGmPlyBoxBody].resistance = 3;
    gmPlyEffTakeoff(p);
    gmPlyAttachJumpBall(p);
    gmPlyReactRumble(0);
    gmPlyReactRumble(1);
    launchMotion = 0;
  } else {
    gmPlySwitchState(p, 101);
    gmPlyReactRumble(p->slot);
  }
  if (clearSpeeds) {
    o.speed.x = o.speed.y = 0.0f;
    o.accel.x = o.accel.y = 0.0f;
    o.groundSpeed = 0.0f;
  }
  const bool cart = (p->status & kGmPlyStCart) != 0;
  if (cart) {
    if (cartHeading != -1) springCartHeading(p, cartHeading);
    gmPlySetAttackBox(p);
    gmPlyReactLoop(p, 40);
    launchMotion = 0;
  }
  // Read before gmPlyLaunch so that the rival stage can put this one bit back as it was. The other
  // stages keep whatever the launch leaves.
  const uint32_t keptMove = o.moveFlags & 0x4000u;
  gmPlyLaunch(p, vx, vy, launchMotion);
  if (cart) {
    if (cartHeading != -1) p->extra |= 0x100u;
    gmPlyReactFace(p, false);
    if (cartFlag) p->extra |= 0x20u;
    if (cartHeading != -1) p->action |= 0x1000000u;
  }
  springTimed(p, springTime);
  springCue(p);
  // Everything below belongs to the rival stage; other stages are done here.
  if (gmStageNo != kRivalStage) return;
  o.moveFlags = (o.moveFlags & ~0x4000u) | keptMove;
  // This player goes on to state 166 at once and so skips both the speed cap and the longer
  // control lock.
  if (p->kind == 2 && p->slot == 2) {
    gmPlyChangeState(p, 166);
    return;
  }
  springRivalStageCap(p);
  // Added to the lock already running, not set: 10 frames left become 40.
  if (p->status & kGmPlyStSuper) p->controlLock += 30.0f;
}

void gmPlyLaneSpring(GM_PLY_WORK* p, uint8_t laneFlag, float vx) {
  if (p->status & kGmPlyStCarried) return;
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 157);
  gmPlyReactRumble(p->slot);
  o.speed = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.accel = GM_VEC3{0.0f, 0.0f, 0.0f};
  o.groundSpeed = 0.0f;
  gmPlyStateExit(p);
  gmPlyLand(p, 0);
  // Has to come before the next line, which sets 0x10; after it the test would never pass and the
  // take-off height would stay old.
  if (!(o.moveFlags & 0x10u)) p->takeOffHeight = o.pos.y;
  o.moveFlags = (o.moveFlags & ~kGmMoveGround) | 0x10u | kGmMoveNoMap | kGmMoveNoGroundXY;
  // A vx of 0 leaves x at the 0 set above, a straight hop; a vx of 12 is cut to 8.
  if (vx != 0.0f) o.speed.x = std::clamp(vx, -8.0f, 8.0f);
  o.speed.y = -8.0f;
  // Word 0 tells the frame routine whether the lane bit has turned. A 1 left over from an earlier
  // state would make it skip the turn and keep the map check off.
  o.word[0].i = 0;
  o.word[1].i = 0;
  o.word[2].i = 0;
  p->stateCounter = 0;
  gmPlyReactFace(p, vx < 0.0f);
  if (laneFlag) {
    o.word[1].i = 1;
    // 0xA000 is -0x6000 as a signed angle, so the body turns by the same amount to either side;
    // the frame routine unwinds it.
    o.angle[1] = vx >= 0.0f ? 0x6000 : 0xA000;
  }
  p->status |= kGmPlyStSpring | kGmPlyStCatchKeep;
  p->stateFunc = gmPlyLaneSpringMain;
  // Added after the clamp, so the push can take the speed beyond 8.
  if (p->status & kGmPlyStPush) o.speed.x += p->pushValue;
  if (p->status & kGmPlyStUnderWater) {
    // Half plus a quarter keeps three quarters of the speed: the hop's -8 becomes -6 under water,
    // and the push is scaled along with the rest.
    o.speed.x = o.speed.x * 0.5f + o.speed.x * 0.25f;
    o.speed.y = o.speed.y * 0.5f + o.speed.y * 0.25f;
  }
  p->springTimer = 60.0f;
  springCue(p);
  gmPlySetMotion(p, 47);
  o.dispFlags &= ~kGmDispLoop;
  // Comes last because the push may have raised x above the cap: 8 plus a push of 2 is brought
  // down to 9 on the rival stage.
  springRivalStageCap(p);
}

// Runs the hop in two phases split by word 0: the rise with the map check off, then the fall with
// it on, until ground contact ends the state. Depth moves in both phases.
void gmPlyLaneSpringMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  int32_t& timer = o.word[2].i;
  if (timer != 0 && --timer == 0) o.moveFlags |= kGmMoveGravity;
  // Toward the depth of the lane the hop lands in: the other lane until the
  // lane bit turns on the way down, then the bit's own. Leaving the state
  // puts the player at its bit's lane depth, so a hop aimed anywhere else
  // would end in a jump across the depth.
  const bool front = o.word[0].i == 0 ? !(o.flags & kGmObjLayer1) : (o.flags & kGmObjLayer1) != 0;
  const float target = gmPlyLaneDepth(front ? 1 : 0);
  if (o.pos.z > target)
    o.pos.z = std::max(o.pos.z - kLaneStep, target);
  else
    o.pos.z = std::min(o.pos.z + kLaneStep, target);
  // Passes once, on the first falling frame. Word 0 guards the XOR, which would otherwise swap the
  // lane back on the next frame. The depth target does not change here, since the test above reads
  // the bit the other way round from now on.
  if (o.speed.y > 0.0f && o.word[0].i == 0) {
    o.flags ^= kGmObjLayer1;
    o.moveFlags &= ~kGmMoveNoMap;
    o.word[0].i = 1;
  }
  // The entry cleared the loop flag, so motion 47 plays through once. The yaw starts to unwind
  // only when 48 has taken over.
  if (p->motion == 47 && (o.dispFlags & 0x8u)) {
    o.dispFlags |= kDispLaneTurned;
    gmPlyReactLoop(p, 48);
  }
  if (p->motion == 48 && o.angle[1] != 0) {
    // Back toward 0 the way the hop turned it; passing 0 stops there.
    const int32_t yaw = static_cast<int16_t>(o.angle[1]);
    // The signed yaw makes both sides work alike. Moving right, 0x100 less 0x300 would give
    // -0x200, which has crossed 0 and is therefore set to 0.
    int32_t next = o.speed.x >= 0.0f ? yaw - kLaneYawReturn : yaw + kLaneYawReturn;
    if ((yaw > 0 && next < 0) || (yaw < 0 && next > 0)) next = 0;
    o.angle[1] = static_cast<uint16_t>(next);
  }
  // A landing may come before the depth has arrived, so z is set to the target outright and the
  // leftover yaw is dropped.
  if (o.moveFlags & kGmMoveGround) {
    o.pos.z = target;
    gmPlyLand(p, 0);
    gmPlyToStateZero(p);
    o.angle[1] = 0;
  }
}

void gmPlyDashPanel(GM_PLY_WORK* p, int32_t direction) {
  struct Push {
    float a, b;
  };
  // Directions share pushes in pairs: 0 with 7, 1 with 6, 2 with 3 and 4 with 5. What still tells
  // a pair apart is the cart's backward test below.
  static constexpr Push kPanel[8] = {{13.5f, 0.0f}, {-13.5f, 0.0f}, {0.0f, -13.5f}, {0.0f, -13.5f},
                                     {0.0f, 13.5f}, {0.0f, 13.5f},  {-13.5f, 0.0f}, {13.5f, 0.0f}};
  // Must stay ahead of the table read, which has only eight entries.
  if (direction < 0 || direction > 7) return;
  const Push push = kPanel[direction];
  GM_OBJ_WORK& o = p->obj;
  gmPlyLand(p, 0);
  if (p->mode & kGmPlyMdCoopHold) {
    gmPlyImpulse(p, push.a, push.b);
    // A ground speed of exactly 0 counts as left here.
    gmPlyReactFace(p, !(o.groundSpeed > 0.0f));
    p->controlLock = 12.0f;
    // The player's own kept cap (the movement records are constants shared
    // by all players); a magnitude, as the run reads it, so a dash to the
    // left keeps its speed too.
    p->keptSpeedCap = std::fabs(o.groundSpeed);
    gmPlyPlayCue(p, "Spin", "RV_Spin");
    gmPlyTrailEmit(p, 3);
    gmPlyReactRumble(0);
    gmPlyReactRumble(1);
    return;
  }
  gmPlySwitchState(p, 106);
  gmPlyStateExit(p);
  const bool cart = (p->status & kGmPlyStCart) != 0;
  if (cart) {
    // The flag is also cleared for the other directions, so a forward panel undoes an earlier
    // backward one.
    const bool backward = direction == 1 || direction == 3;
    if (backward)
      p->action |= kGmPlyAcCartBackward;
    else
      p->action &= ~kGmPlyAcCartBackward;
    gmPlySetMotion(p, backward ? 138 : 137);
  } else {
    gmPlySetMotion(p, 27);
  }
  o.dispFlags |= kGmDispLoop;
  o.moveFlags &= ~0x10u;
  o.word[2].i = 60;
  p->stateFunc = gmPlyDashPanelMain;
  if (cart)
    gmPlyImpulseLorry(p, push.a, push.b);
  else
    gmPlyImpulse(p, push.a, push.b);
  p->controlLock = 12.0f;
  // Taken after the impulse, so that the cap matches the dash and not the speed the player arrived
  // with.
  p->keptSpeedCap = std::fabs(o.groundSpeed);
  gmPlySetAttackBox(p);
  gmPlyPlayCue(p, "Spin", "RV_Spin");
  if (!cart) {
    gmPlyAttachSpinBall(p, 1);
    gmPlyAttachSpinTrail(p);
    gmPlyTrailEmit(p, 1);
  }
  gmPlyReactRumble(p->slot);
}

// The entry's count of 60 reaches 0 on the 60th call. A full stop ends the state earlier, and both
// ways reload the parameters before state 0.
void gmPlyDashPanelMain(GM_PLY_WORK* p) {
  int32_t& timer = p->obj.word[2].i;
  if (timer > 0) --timer;
  if (timer == 0 || p->obj.groundSpeed == 0.0f) {
    gmPlyLoadParams(p);
    gmPlyToStateZero(p);
  }
}

void gmPlyLorrySpring(GM_PLY_WORK* p, float vx, float vy, float springTime) {
  gmPlySwitchState(p, 140);
  gmPlyReactLoop(p, 39);
  gmPlyLaunch(p, vx, vy, 0);
  springTimed(p, springTime);
  gsSndPlayCue(p->obj.cue, "Spring", 0);
  gmPlyReactRumble(p->slot);
}

void gmPlySteamLaunch(GM_PLY_WORK* p, float vx, float vy, float springTime) {
  GM_OBJ_WORK& o = p->obj;
  // A further call while still in state 130 starts the launch over without switching the state
  // again.
  if (p->state != 130) gmPlySwitchState(p, 130);
  o.speed.x = o.speed.y = 0.0f;
  o.accel.x = o.accel.y = 0.0f;
  o.groundSpeed = 0.0f;
  gmPlyLaunch(p, vx, vy, 1);
  springTimed(p, springTime);
}

void gmPlySetLaunchSpeed(GM_PLY_WORK* p, float vx, float vy) {
  p->obj.speed.x = vx;
  p->obj.speed.y = vy;
  if (vx < 0.0f) gmPlyReactFace(p, true);
  if (vx > 0.0f) gmPlyReactFace(p, false);
}

void gmPlyRotarySwitchJump(GM_PLY_WORK* p, float vy) {
  gmPlySwitchState(p, 17);
  gmPlyLaunch(p, 0.0f, vy, 1);
  gmPlyEffTakeoff(p);
  gmPlyAttachJumpBall(p);
  gmPlyEffSuperAuraAir(p);
  gmPlyReactLoop(p, 39);
  p->status |= kGmPlyStCatchKeep;
  gmPlySetAttackBox(p);
}

void gmPlyCannonEnter(GM_PLY_WORK* p, GM_OBJ_WORK* cannon) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 113);
  gmPlyReactLoop(p, 26);
  o.moveFlags = (o.moveFlags & ~0x10u) | 0x200u;
  // Only x is lined up at once; y is left to the descent that gmPlyCannonMain watches.
  if (cannon) o.pos.x = cannon->pos.x;
  o.groundSpeed = 0.0f;
  o.speed.x = 0.0f;
  // The wait ends only when the player comes down to the cannon's level, so the y acceleration
  // must be positive. One that already is stays as it was.
  if (!(o.accel.y > 0.0f)) o.accel.y = 0.1640625f;
  p->extra |= 0x86u;
  p->hurtTimer = 0.0f;
  p->stateFunc = gmPlyCannonMain;
  p->holder = gmObjHandle(cannon);
  p->box[kGmPlyBoxBody].resistance = 255;
}

void gmPlyCannonMain(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // The cannon is looked up again every frame. Once it is gone, the player drops out of the hold
  // with a launch of speed 0.
  const GM_OBJ_WORK* cannon = gmObjGet(p->holder);
  if (!cannon) {
    gmPlyChangeState(p, 16);
    gmPlyLaunch(p, 0.0f, 0.0f, 1);
    return;
  }
  // Level or below counts as arrived: with the cannon at 200, a player at 203 is put back to 200.
  // Clearing stateFunc then ends this routine.
  if (cannon->pos.y <= o.pos.y) {
    o.moveFlags &= ~kGmMoveGravity;
    o.pos.y = cannon->pos.y;
    o.speed.y = 0.0f;
    o.accel.y = 0.0f;
    o.gravity = 0.0f;
    p->stateFunc = nullptr;
  }
}

void gmPlyCannonFire(GM_PLY_WORK* p, float vx, float vy) {
  gmPlySwitchState(p, 114);
  gmPlyLaunch(p, vx, vy, 1);
  gmPlyReactLoop(p, 133);
  // Replaces the resistance of 255 that the entry gave the body box for the hold.
  gmPlySetBodyResistance(p);
  gmPlySetAttackBox(p);
  gmPlyAttachJumpBall(p);
}

void gmPlyPipeEnter(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 129);
  gmPlyLand(p, 0);
  gmPlyReactLoop(p, 26);
  o.speed.x = o.speed.y = 0.0f;
  o.groundSpeed = 0.0f;
  // gmPlyPipeExit reverses both changes, so a way out of the pipe that bypasses it would have to
  // do the same.
  o.moveFlags = (o.moveFlags & ~kGmMoveGravity) | kGmMoveNoMap;
  p->hurtTimer = 0.0f;
  p->box[kGmPlyBoxBody].resistance = 255;
  p->holder = GM_OBJ_HANDLE{};
  o.word[2].f = 0.0f;
  gmPlyEffPushBack(p);
  gmPlyAttachSpinBall(p, 0);
  p->stateFunc = gmPlyPipeMain;
}

void gmPlyPipeMain(GM_PLY_WORK* p) {
  float& elapsed = p->obj.word[2].f;
  if (elapsed >= 60.0f) return;
  // The time step is added instead of 1, so the spin follows game time. At 30 elapsed the speed is
  // 2, and a last step beyond 60 still gives 3.
  elapsed = std::max(elapsed + gmObjSys.timeStep, 0.0f);
  // The spin speeds up from 1 to 3 over the first 60 frames, then stays.
  const float speed = 1.0f + 2.0f * std::min(elapsed, 60.0f) / 60.0f;
  gmPlyReactPlaySpeed(p, speed);
}

void gmPlyPipeExit(GM_PLY_WORK* p, float vx) {
  GM_OBJ_WORK& o = p->obj;
  o.moveFlags = (o.moveFlags & ~kGmMoveNoMap) | kGmMoveGravity;
  gmPlySetBodyResistance(p);
  gmPlyLaunch(p, vx, 0.0f, 1);
  // After the launch, which clears the timer words: set before it, the
  // exit's 60 frames would never be seen.
  o.word[2].i = 60;
  gmPlySetMotion(p, 26);
  o.dispFlags &= ~kGmDispLoop;
  gmPlySetAttackBox(p);
}

void gmPlySeesawHold(GM_PLY_WORK* p, GM_OBJ_WORK* seesaw) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 116);
  // A motion 27 that is already playing runs on instead of starting over.
  if (p->motion != 27) gmPlyReactLoop(p, 27);
  o.moveFlags &= ~(0x10u | kGmMoveGravity);
  o.groundSpeed = 0.0f;
  o.speed.x = o.speed.y = 0.0f;
  o.angle[2] = 0;
  p->stateFunc = gmPlyNoFrame;
  p->holder = gmObjHandle(seesaw);
  gmPlyAttachSpinBall(p, 1);
  gmPlyAttachSpinTrail(p);
}

void gmPlySeesawThrow(GM_PLY_WORK* p, float vx, float vy) {
  gmPlyChangeState(p, 16);
  gmPlyLaunch(p, vx, vy, 0);
  // Drops any lock still running, so the player can steer from the first frame of the throw.
  p->controlLock = 0.0f;
  p->holder = GM_OBJ_HANDLE{};
  gmPlyReactLoop(p, 26);
  gmPlySetAttackBox(p);
  gsSndPlayCue(p->obj.cue, "Seesaw", 0);
}

void gmPlyPlaceAt(GM_PLY_WORK* p, int noStatus, float x, float y) {
  GM_OBJ_WORK& o = p->obj;
  gmPlySwitchState(p, 131);
  gmPlyStateExit(p);
  // noStatus also leaves the motion alone, as does a motion 26 already playing.
  if (p->motion != 26 && !noStatus) gmPlyReactLoop(p, 39);
  o.pos.x = x;
  o.pos.y = y;
  o.moveFlags = (o.moveFlags & ~(kGmMoveGround | kGmMoveGravity)) | 0x10u | kGmMoveNoMap | kGmMoveNoMoveCb |
                kGmMoveNoGroundXY;
  p->stateFunc = nullptr;
  if (!noStatus) gmStageStatus |= 0x4000u;
}

int32_t gmPlyDoubleBonus(GM_PLY_WORK* p, int32_t previous) {
  int64_t count = p->doubleCount;
  if (gmStageNo < 28 && gmIsOnlinePlay()) {
    // The check against p keeps a lookup that returns the same player from counting its moves
    // twice.
    const GM_PLY_WORK* other = gmPlyOfSlot(p->slot == 1 ? 0 : 1);
    if (other && other != p) count += other->doubleCount;
  }
  int32_t value;
  // The steps are 10, then 100, then 1000 a move: 9 moves give 90, 10 give 100, 18 give 900, 19
  // give 1000, and from 68 on it stays at 50000. The 64-bit count keeps the product from
  // overflowing before the cap.
  if (count < 10)
    value = static_cast<int32_t>(count * 10);
  else if (count < 19)
    value = static_cast<int32_t>((count - 9) * 100);
  else
    value = static_cast<int32_t>(std::min<int64_t>((count - 18) * 1000, 50000));
  // The caller hands the last result back as previous, so each new value sounds once; 0 is silent.
  if (value == previous || value == 0) return value;
  if (value < 1000) {
    GS_SND_CUE* cue = p->obj.cue;
    // The first step (10) plays with the persistent bit lifted for the
    // call, and the bit is set again afterwards.
    const bool lift = value == 10 && cue;
    if (lift) cue->flags &= ~kGsSndCuePersistent;
    gsSndPlayCue(cue, "Double04", 0);
    if (lift) cue->flags |= kGsSndCuePersistent;
  } else {
    gsSndPlayCue(gsSndDefaultCue(), value < 50000 ? "Double05" : "Double06", 0);
  }
  return value;
}
