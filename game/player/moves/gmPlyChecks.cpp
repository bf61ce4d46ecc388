/*
 * Tests the player each frame against the stage's dangers: water and air, the clock, the map's
 * bottom, squeezing solids and the view's edges. gmPlyFrameChecks runs these in a fixed order and
 * finishes with the target search and the super form's drain. A check reports nothing back; it
 * kills the player, changes the state or corrects the position itself, and the later ones still
 * run. The underwater bit, the air timer and the crush timer carry progress between frames, while
 * stage flags make time-over announcements happen once. Landing requests are handled apart from
 * that sequence.
 */
#include "game/player/moves/gmPlyChecks.h"

#include <cmath>
#include <cstdlib>

#include "framework/gsSnd.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmPadVib.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/scenery/gmWater.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmMapCollide.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmSolid.h"
#include "game/objects/gmStageHooks.h"
#include "game/objects/gmStageObj.h"
#include "game/player/moves/gmPlyAir.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyDamage.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyRestart.h"
#include "game/player/moves/gmPlyMove.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyTables.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr uint32_t kChkStageQuietWater = 0x2000;
constexpr uint32_t kChkStageTimeOver = 0x200;
constexpr uint32_t kChkStageSpecialTimeUp = 0x40000;
constexpr uint32_t kChkStageTimeBlock = 0x1010403c;
constexpr uint32_t kChkStActDoneOrCarried = kGmPlyStActDone | kGmPlyStCarried;
constexpr uint32_t kChkStCrushOff = 0x1000;
constexpr uint32_t kChkStageSolidNoCrush = 0x4000;
constexpr uint32_t kChkMdEdgeCrush = 0x200000;
constexpr uint32_t kChkMdCoopPairing = 0x4;
constexpr uint32_t kChkAcLandCeiling = 0x2;
constexpr uint32_t kChkAcFacingByAngle = 0x800;
constexpr uint32_t kChkAcToggleFacing = 0x2000000;
constexpr float kChkEdgeInset = 6.0f;

// Truncates, so 50.2 and 50.9 both give 50. chkAirWarnings relies on this to act once per whole
// frame even if the timer moves by fractions.
int32_t chkWhole(float v) { return static_cast<int32_t>(v); }

void chkSplashVibration(const GM_PLY_WORK* p) {
  if (p->slot > 1) return;
  GM_PAD_VIB_REQUEST r{};
  r.kind = kGmPadVibConstant;
  r.duration = 30.0f;
  r.left = r.right = 0x2000;
  gmPadVibStart(p->slot, r);
}

void chkStopCountdownSong(const GM_PLY_WORK* p) {
  if (p->slot == 0) gmSoundStopOverMusic0();
  else gmSoundStopOverMusic1();
}

void chkLeaveWater(GM_PLY_WORK* p) {
  const GM_PLY_PARAM& r = gmPlyParam(p->kind, p->form);
  // gmPlyWaterCheck calls this on every dry frame, so the splash, the sound and the song stop hang
  // on the underwater bit and happen only on the way out.
  if (p->status & kGmPlyStUnderWater) {
    if (!(gmStageFlags & kChkStageQuietWater)) {
      gmPlyEffSurfaceSplash(p);
      gsSndPlayCue(p->obj.cue, "Spray", 0);
      chkSplashVibration(p);
    }
    chkStopCountdownSong(p);
    gmPlySetWaterParams(p, 0);
  }
  p->status &= ~kGmPlyStUnderWater;
  p->airTimer = 0.0f;
  // Runs on every dry frame of a stage with a water level, so a gravity or fall cap set elsewhere
  // lasts only until the next check.
  p->obj.gravity = r.gravity;
  p->obj.fallSpeedMax = r.fallCap;
}

// The air left runs the warnings, the countdown digits and the drowning song.
void chkAirWarnings(GM_PLY_WORK* p, int32_t before, bool headOut) {
  const int32_t air = chkWhole(p->airTimer);
  const bool newFrame = air != before;
  // A bubble every 50 frames of held breath, and only on the frame where the whole number changes.
  if (newFrame && air > 0 && air % 50 == 0 && p->airTimer < p->airLimit) gmPlyEffBubble(p);
  const int32_t left = chkWhole(p->airLimit - p->airTimer);
  // Digits fall where the air left is 60 plus a multiple of 120: 660 frames show 5, 540 show 4,
  // and so on down to 60, which shows 0.
  const int32_t n = left - 60;
  const bool digit = n >= 0 && n <= 600 && n % 120 == 0;
  // A countdown digit stands in for the warning of its frame, and the last
  // frame of air has none.
  if (!headOut && !digit && air > 0 && air % 300 == 0 && p->airTimer < p->airLimit) {
    // The flag keeps the cue from repeating while the timer stays on the same multiple of 300; any
    // other value clears it for the next warning.
    if (!(p->action & kGmPlyAcAttention)) gsSndPlayCue(p->obj.cue, "Attention", 0);
    p->action |= kGmPlyAcAttention;
  } else {
    p->action &= ~kGmPlyAcAttention;
  }
  if (newFrame && digit) gmPlyEffAirCount(p, n / 120);
  if (p->slot == 0) {
    // The song starts 30 frames before the digit 5. With more air left it is stopped on each call,
    // so coming up for air silences it as long as the limit is above 690.
    if (left == 690) gmSoundStartTimer0();
    else if (left > 690) gmSoundStopOverMusic0();
  } else if (p->slot == 1) {
    if (left == 690) gmSoundStartTimer1();
    else if (left > 690) gmSoundStopOverMusic1();
  }
}

bool chkOnlineBelowCampaign() { return (gmGameFlags & kGmGfOnline) && !gmStageIsCampaign(gmStageNo); }

// The solid box of a contact object, or null.
const GM_SOLID* chkSolidOf(const GM_OBJ_WORK* o) { return o ? o->mapColl : nullptr; }

bool chkSolidSpared(const GM_OBJ_WORK* s) {
  // Kind and size are tested before the cast, because a record of another kind or a smaller one
  // may have no stage flags to read.
  if (s->kind != kGmObjKindEnemy && s->kind != kGmObjKindOther) return false;
  if (s->workSize < sizeof(GM_STAGE_OBJ_WORK)) return false;
  return (reinterpret_cast<const GM_STAGE_OBJ_WORK*>(s)->stageFlags & kChkStageSolidNoCrush) != 0;
}

// A squeeze of at most 3 units at the solid's side nudges the player out of
// it instead of killing; 1 when nudged.
int chkCrushNudge(GM_PLY_WORK* p, const GM_OBJ_WORK* solidObj) {
  const GM_SOLID* s = chkSolidOf(solidObj);
  if (!s) return 0;
  GM_OBJ_WORK& o = p->obj;
  // r runs from the player's left edge to the solid's right side, l from the player's right edge
  // to its left side. The nearer side wins and a tie goes to the right one.
  const float r = s->worldRight - (o.pos.x + float(o.mapBox[0]));
  const float l = s->worldLeft - (o.pos.x + float(o.mapBox[2]));
  const float gs = o.groundSpeed;
  if (std::fabs(r) <= std::fabs(l) && std::fabs(r) <= 3.0f) {
    // An overlap is pushed out with 2 units to spare: a solid's side at 100 and a player's edge at
    // 98 give a push of 4. If the edge is already past the side, a speed toward the solid is
    // cancelled instead.
    if (r >= 0.0f) o.rideDisp.x += r + 2.0f;
    else o.rideDisp.x += gs < 0.0f ? r - gs : r;
    return 1;
  }
  if (std::fabs(l) < std::fabs(r) && std::fabs(l) <= 3.0f) {
    if (l <= 0.0f) o.rideDisp.x += l - 2.0f;
    else o.rideDisp.x += gs > 0.0f ? -1.0f - gs : -1.0f;
    return 1;
  }
  return 0;
}

}  // namespace

void gmPlyWaterCheck(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const int32_t level = gmWaterLevel;
  // 0xFFFF means the stage has no water. Dry gravity and fall cap are put back only if the player
  // was under water, so values set elsewhere survive.
  if (level == 0xFFFF) {
    if (p->status & kGmPlyStUnderWater) {
      const GM_PLY_PARAM& r = gmPlyParam(p->kind, p->form);
      o.gravity = r.gravity;
      o.fallSpeedMax = r.fallCap;
    }
    p->action &= ~kGmPlyAcAttention;
    p->airTimer = 0.0f;
    p->status &= ~kGmPlyStUnderWater;
    return;
  }
  const float surface = float(level);
  // With y at 200, a surface at 210 or lower on the screen is dry, 197 to 209 is water with the
  // head out, and 196 or higher covers the head.
  if (surface >= o.pos.y + 10.0f) {
    chkLeaveWater(p);
    return;
  }
  if (!(p->status & kGmPlyStUnderWater)) {
    if (!(gmStageFlags & kChkStageQuietWater)) {
      gmPlyEffSurfaceSplash(p);
      gmPlyEffBubble(p);
      gsSndPlayCue(o.cue, "Spray", 0);
      chkSplashVibration(p);
    }
    gmPlySetWaterParams(p, 1);
    p->status |= kGmPlyStUnderWater;
  }
  // While held, the air timer neither runs nor resets, and the warnings and drowning below are
  // skipped, so the count resumes where it stopped.
  const bool held = (p->status & kChkStActDoneOrCarried) || gmPlyIsCarried(p) || (gmObjSys.sysFlags & kGmSysPaused);
  // The head is out while the surface lies below y - 4 (y grows downward).
  const bool headOut = surface > o.pos.y - 4.0f;
  const int32_t before = chkWhole(p->airTimer);
  if (!held) {
    if (headOut) {
      p->airTimer = 0.0f;
      if (surface < o.pos.y + 8.0f) gmPlyEffRipple(p);
    } else if (p->mode & kGmPlyMdComputer) {
      p->airTimer = 0.0f;
    } else {
      p->airTimer = gmTimerInc(p->airTimer);
    }
  }
  if (held) return;
  // Needs the timer's value from before the step to recognise a new whole frame.
  chkAirWarnings(p, before, headOut);
  if (p->airTimer > p->airLimit) {
    gmPlyKill(p);
    o.speed.y = 0.0f;
    gmPlyEffDrown(p);
    if (chkOnlineBelowCampaign()) {
      const GM_PLY_WORK* other = gmPlyOtherPlayer(p);
      if (!other || !(other->status & kGmPlyStCarried)) chkStopCountdownSong(p);
    }
  }
}

void gmPlyTimeLimitCheck(GM_PLY_WORK* p) {
  if ((gmStageFlags & kChkStageTimeBlock) || (p->status & kGmPlyStSpecialOff)) return;
  if (!(gmGameFlags & kGmGfSpecial)) {
    // Outside special stages the clock counts up and passing the limit kills. In special stages
    // time is up below 1, and the player gets move flags instead of dying.
    if ((p->status & kGmPlyStCarried) || gmActTime <= kGmPlyTimeLimit) return;
    gmPlyKill(p);
    // Each player who runs out of time dies, but the stage bit lets only the first raise the
    // game's time-over flag.
    if (!(gmStageFlags & kChkStageTimeOver)) {
      gmStageFlags |= kChkStageTimeOver;
      gmGameFlags |= kGmGfTimeOver;
    }
    return;
  }
  if (gmActTime >= 1) return;
  if (!(gmStageFlags & kChkStageSpecialTimeUp)) {
    gmStageFlags |= kChkStageSpecialTimeUp;
    gmGameFlags |= kGmGfTimeOver;
  }
  p->obj.moveFlags |= 0x2100u;
}

// The map's own bottom: below stage 28 it lies 8 blocks under the scroll
// bounds, so both lines fall 16 units under the lowest scroll position. A
// record without a map has no bottom to fall out of.
void gmPlyFallOutCheck(GM_PLY_WORK* p) {
  if ((p->state >= 151 && p->state <= 154) || (p->status & kGmPlyStCarried)) return;
  const int32_t bottom = gmMapColl.pixelHeight;
  if (bottom <= 0) return;
  // 528 is the 8 blocks of 64 plus the 16 units. With a map 2000 high the line lies at 1472, or at
  // 1984 in a campaign stage.
  const float margin = gmStageIsCampaign(gmStageNo) ? 16.0f : 528.0f;
  if (p->obj.pos.y >= float(bottom) - margin) gmPlyChangeState(p, 23);
}

void gmPlyCrushCheck(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  const uint32_t mf = o.moveFlags;
  const bool walls = (mf & (kGmMoveWallAhead | kGmMoveWallBehind)) == (kGmMoveWallAhead | kGmMoveWallBehind);
  const GM_OBJ_WORK* solid = gmObjGet(o.rideX);
  if (!solid) {
    p->crushTimer = 0.0f;
    // With no solid involved, walls on both sides kill only a player whose status asks for that
    // check.
    if ((p->status & kGmPlyStCrushCheck) && walls) gmPlyKill(p);
    return;
  }
  const bool floor = (mf & kGmMoveGround) != 0;
  const bool ceiling = (mf & kGmMoveCeiling) != 0;
  // Touching floor and ceiling at once counts only if the player rides an object or the solid is
  // moving down. A resting solid over plain ground therefore does not crush.
  const bool candidate = !(p->status & kChkStCrushOff) && !chkSolidSpared(solid) &&
                         (gmObjGet(o.rideOn) || !floor || !ceiling || solid->moveDisp.y > 0.0f);
  if (!candidate) {
    p->crushTimer = 0.0f;
    return;
  }
  if (walls) {
    gmPlyKill(p);
    return;
  }
  if (!(floor && ceiling)) {
    p->crushTimer = 0.0f;
    return;
  }
  p->crushTimer += 1.0f;
  // The first two frames of a squeeze may be nudged away, and a third in a row kills. If no nudge
  // fits, the player dies at once.
  if (p->crushTimer <= 2.0f && chkCrushNudge(p, solid)) return;
  gmPlyKill(p);
}

void gmPlyEdgeCrushCheck(GM_PLY_WORK* p) {
  if (gmStageIsCampaign(gmStageNo) || (p->status & kGmPlyStCarried) || !(p->mode & kChkMdEdgeCrush)) return;
  if ((p->state >= 151 && p->state <= 153) || p->state == 99) return;
  GM_OBJ_WORK& o = p->obj;
  const float left = gmScrollOriginX() + kChkEdgeInset;
  const float right = gmScrollOriginX() + gmCameraViewWidth() - kChkEdgeInset;
  int edge = -1;
  float push = 0.0f;
  if (o.pos.x < left) {
    edge = 0;
    push = left - o.pos.x;
  } else if (o.pos.x > right) {
    edge = 1;
    push = right - o.pos.x;
  }
  if (edge < 0) return;
  o.pos.x += push;
  // The frame's displacement gets the same push, so it still matches where the player really ended
  // up.
  o.moveDisp.x += push;
  // Rounds the slope to the nearest quarter turn: 0x3000 gives 1, and 0xF000 wraps round to 0.
  const int q = ((o.angle[2] + 0x2000) >> 14) & 3;
  // The view's edge alone only pushes; it kills when the player is also pinned against something.
  if (gmPlyEdgePinned(o, q, edge)) gmPlyKill(p);
}

void gmPlyLandingRequest(GM_PLY_WORK* p) {
  GM_OBJ_WORK& o = p->obj;
  // A request waits over any number of frames until there is contact. Ground is then preferred to
  // ceiling, and ceiling to walls.
  if (!(p->action & kGmPlyAcLandRequest) || !(o.moveFlags & kGmMoveContacts)) return;
  const bool left = gmPlyFacingLeft(p);
  const uint32_t mf = o.moveFlags;
  if (mf & kGmMoveGround) {
    gmPlyLand(p, 0);
  } else if (mf & kGmMoveCeiling) {
    // The fixed angle serves for the landing itself; the probe then replaces it with the ceiling's
    // own angle where it finds a surface.
    gmPlyLand(p, left ? 0x6000 : 0xa000);
    uint16_t angle = o.angle[2];
    GM_MAP_PROBE probe{o.pos.x, o.pos.y + float(o.mapBox[1]) - 4.0f, &angle, nullptr,
                       uint16_t(o.flags & kGmObjLayer1), kGmDirUp};
    // A probe that finds no surface leaves the angle as it was.
    gmMapProbeCell(&probe);
    o.angle[2] = angle;
  } else if (mf & kGmMoveWallAhead) {
    gmPlyLand(p, left ? 0x4000 : 0xc000);
  } else {
    gmPlyLand(p, left ? 0xc000 : 0x4000);
  }
  if (p->action & kChkAcFacingByAngle) {
    const float gs = std::fabs(o.groundSpeed);
    // Facing and the sign of the speed are set together, so the player always runs the way it
    // looks: right from 0x8000 up, left below.
    if (o.angle[2] >= 0x8000) {
      o.dispFlags &= ~kGmDispMirrorX;
      o.groundSpeed = gs;
    } else {
      o.dispFlags |= kGmDispMirrorX;
      o.groundSpeed = -gs;
    }
  } else {
    // The two flips are independent. With both bits set the facing ends as it was, but the ground
    // speed is still reversed.
    if (p->action & kChkAcToggleFacing) o.dispFlags ^= kGmDispMirrorX;
    if (p->action & kChkAcLandCeiling) {
      o.dispFlags ^= kGmDispMirrorX;
      o.groundSpeed = -o.groundSpeed;
    }
  }
  // Set for walls and ceilings too, so the next state treats the surface as ground.
  o.moveFlags |= kGmMoveGround;
  // All the request's bits go together, so an option left over from this landing cannot affect the
  // next.
  p->action &= ~(kGmPlyAcLandRequest | kChkAcLandCeiling | kChkAcFacingByAngle | kChkAcToggleFacing);
  if (!(p->mode & kChkMdCoopPairing)) gmPlyChangeState(p, 0);
}

// No check stops the rest, so one frame can bring several kills or state changes, and whatever is
// called here must tolerate that. The target search follows the edge push and so sees the
// corrected position.
void gmPlyFrameChecks(GM_PLY_WORK* p) {
  gmPlyWaterCheck(p);
  gmPlyTimeLimitCheck(p);
  gmPlyFallOutCheck(p);
  gmPlyCrushCheck(p);
  gmPlyEdgeCrushCheck(p);
  gmPlyTargetSearch(p);
  gmPlySuperDrain(p);
}
