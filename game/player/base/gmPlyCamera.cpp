/*
 * Works out how the players are shown and heard from frame to frame: the camera offset of slot 0,
 * the models' alpha, the partner's tail and which looping cues run. gmPlyPartnerFrame chooses by
 * the player's kind; for kind 1 it runs the off-screen test, then the alpha, then the tail. The
 * camera has two entry points of its own that share one easing routine, whose result is kept in
 * the player's work and copied to camera 0. Counters, offsets and tail angles live in GM_PLY_WORK
 * between frames. gmPlyAllocCuePlayers has to run before the cue functions, because they read the
 * slots it fills.
 */
#include "game/player/base/gmPlyCamera.h"

#include <cmath>

#include "framework/gsSnd.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmBossFade.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyHooks.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "graphics/qxMath.h"
#include "graphics/qxTrig.h"
#include "platform/plAudio.h"

namespace {

constexpr uint32_t kStCamShrink = 0x2000;
constexpr uint32_t kStOverlapLight = 0x200000;
constexpr uint32_t kMdCoopPair = 0x4;
constexpr uint32_t kMdTranslucent = 0x80;
constexpr uint32_t kMdTailOnly = 0x40;
constexpr uint32_t kAcHolderCamera = 0x4000000;
constexpr uint32_t kDispTranslucent = 0x8000000;
constexpr uint32_t kModelTranslucent = 0x800000;
constexpr uint32_t kCueMarked = 0x80000000u;
constexpr int32_t kOffScreenFrames = 120;
constexpr float kOffScreenMargin = 32.0f;

bool between(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Eases v toward target by 1/8, snapping within 1.
float ease8(float v, float target) {
  // From 0 toward 90 the first step is 11.25. The steps shrink with the gap, so without the snap
  // the value would creep up on the target for many frames.
  v += (target - v) / 8.0f;
  return std::fabs(target - v) < 1.0f ? target : v;
}

// Moves v to target over the frames left until `last` (counter included).
float moveInFrames(float v, float target, int32_t counter, int32_t last) {
  // Dividing the remaining gap by the remaining frames gives equal steps: from 90 to -40 with the
  // counter at 30 and last at 38, nine frames are left and each moves about -14.4. At the last
  // frame, or past it, the target itself is returned.
  const int32_t left = last - counter + 1;
  return left <= 1 ? target : v + (target - v) / float(left);
}

// The co-op looks of the lead while paired, by the partner's state.
void coopLook(GM_PLY_WORK* p, const GM_PLY_WORK* q, float* tx, float* ty, float* div) {
  // The partner's state chooses the look, while the eased values and frame counters are kept on
  // the lead. tx and ty are additions to the camera target; div slows the x axis alone, as
  // follow() divides y by a fixed 16.
  const int32_t s = q->state;
  float* look = p->coopLook;
  int32_t* counter = p->lookCounter;
  if (s == 58 || s == 59) {
    if (s == 58) *tx = gmPlyFacingLeft(q) ? -90.0f : 90.0f;
    *div = 32.0f;
    if (q->obj.speed.y <= 0.0f) {
      // y grows downward, so this is the partner rising or hovering. Zeroing the counter here
      // means that a later fall has to last 30 frames before the look swings over.
      counter[0] = 0;
      look[1] = ease8(look[1], 90.0f);
    } else {
      // Stopping at 38 keeps moveInFrames on its last frame, so the look rests at -40 for as long
      // as the fall goes on.
      if (counter[0] < 38) ++counter[0];
      if (counter[0] >= 30) look[1] = moveInFrames(look[1], -40.0f, counter[0], 38);
    }
    *ty = look[1];
  } else if (s == 60 || s == 61) {
    counter[0] = 0;
    if (p->state == 60) *tx = gmPlyFacingLeft(p) ? -60.0f : 60.0f;
    look[1] = ease8(look[1], -50.0f);
    *ty = look[1];
  } else if (between(s, 62, 64)) {
    const float vx = q->obj.speed.x, vy = q->obj.speed.y;
    const float facing = gmPlyFacingLeft(p) ? -1.0f : 1.0f;
    // In the air, or at a ground speed of 1 or more, the look follows the direction of travel.
    // Otherwise it waits 8 frames and then moves in 10 equal steps to a resting look ahead of the
    // lead.
    if (!gmPlyOnGround(q) || std::fabs(vx) >= 1.0f) {
      counter[1] = 0;
      const float a = qxAtan2(vy, vx);
      // In near-vertical motion the cosine is close to zero, so a fixed 40 toward the facing side
      // is used instead. Falling straight down at speed 4 gives gx 40 to that side and gy 90 - 30
      // = 60.
      const float gx = std::fabs(vx) < 0.5f ? 40.0f * facing : 90.0f * qxCos(a);
      const float gy = 90.0f * qxSin(a) - (vy > 1.0f ? 30.0f : 0.0f);
      look[0] += (gx - look[0]) / 16.0f;
      look[1] += (gy - look[1]) / 16.0f;
    } else {
      if (counter[1] < 18) ++counter[1];
      if (counter[1] >= 9) {
        look[0] = moveInFrames(look[0], 20.0f * facing, counter[1], 18);
        look[1] = moveInFrames(look[1], -24.0f, counter[1], 18);
      }
    }
    *tx = look[0];
    *ty = look[1];
  } else {
    // Clearing the kept values makes the next look start from the centre and not from where an
    // earlier one ended.
    look[0] = look[1] = 0.0f;
    counter[0] = counter[1] = 0;
  }
}

bool followRuns(const GM_PLY_WORK* p) {
  if (p->slot != 0) return false;
  return !(gmGameFlags & kGmGfSpecial) || (p->status & kGmPlyStSpecialOff);
}

void holderReset(GM_PLY_WORK* p) {
  // Once the holder no longer resolves to an object, its offset is dropped, so the camera does not
  // stay displaced by something that is gone.
  if (gmObjGet(p->holder)) return;
  p->action &= ~kAcHolderCamera;
  p->holderCameraOffset[0] = p->holderCameraOffset[1] = 0;
}

void cameraStore(const GM_PLY_WORK* p) {
  // The eased offset belongs to the player and the camera gets a copy, so the easing carries on
  // even while there is no camera.
  if (GM_CAMERA* c = gmCameraGet(0)) {
    c->offset.x = p->cameraOffset[0];
    c->offset.y = p->cameraOffset[1];
  }
}

void follow(GM_PLY_WORK* p, bool looks) {
  holderReset(p);
  // Here a quarter of the offset goes each frame, for instance 64, 48, 36. The early return skips
  // the targets and the co-op looks, whose counters stand still meanwhile.
  if (p->status & kStCamShrink) {
    p->cameraOffset[0] -= p->cameraOffset[0] * 0.25f;
    p->cameraOffset[1] -= p->cameraOffset[1] * 0.25f;
    cameraStore(p);
    return;
  }
  float tx = 0.0f, ty = 0.0f, div = 16.0f;
  if (looks && (p->mode & kMdCoopPair)) {
    if (const GM_PLY_WORK* q = gmPlyOfSlot(1)) coopLook(p, q, &tx, &ty, &div);
  }
  const bool holder = (p->action & kAcHolderCamera) != 0;
  const float hx = holder ? p->holderCameraOffset[0] : 0.0f;
  const float hy = holder ? p->holderCameraOffset[1] : 0.0f;
  // The target is the sum of shift, holder offset, target offset and look. With the usual divisor
  // of 16 a gap of 80 closes by 5 in one frame; with 32 it closes by 2.5.
  p->cameraOffset[0] += (p->cameraShift[0] + hx + p->cameraTargetOffset[0] - p->cameraOffset[0] + tx) / div;
  p->cameraOffset[1] += (p->cameraShift[1] + hy + p->cameraTargetOffset[1] - p->cameraOffset[1] + ty) / 16.0f;
  cameraStore(p);
}

// Alpha steps: toward 0.5 or 1.0 by 0.05, then the flags and the copies.
void alphaApply(GM_PLY_WORK* p, bool fade) {
  float a = gmPlyModelAlpha(p);
  a = fade ? std::fmax(a - 0.05f, 0.5f) : std::fmin(a + 0.05f, 1.0f);
  // The clamp above lands on exactly 1.0, which is what lets this test turn the translucent flags
  // off again at the end of a fade-in. Until then they must stay on for the alpha to make sense.
  const bool translucent = a < 1.0f;
  if (translucent) p->obj.dispFlags |= kDispTranslucent;
  else p->obj.dispFlags &= ~kDispTranslucent;
  for (GM_MODEL* m : p->group) {
    if (!m) continue;
    m->colorMul[3] = a;
    if (translucent) m->flags |= kModelTranslucent;
    else m->flags &= ~kModelTranslucent;
  }
}

bool cueActive(const GS_SND_CUE* c) { return gmPlyCuePlaying(c) != 0; }

void cueStop(GS_SND_CUE* c) {
  // cueActive takes a null cue as not playing, so callers may pass slots that were not allocated
  // for this kind.
  if (cueActive(c)) gsSndStopCue(c, 0);
}

}  // namespace

void gmPlyCameraFollow(GM_PLY_WORK* p) {
  if (gmStageIsCampaign(gmStageNo)) {
    // Campaign stages share the follow code but leave out the co-op looks.
    gmPlyCameraFollowKv1(p);
    return;
  }
  if (followRuns(p)) follow(p, true);
}

void gmPlyCameraFollowKv1(GM_PLY_WORK* p) {
  if (followRuns(p)) follow(p, false);
}

float gmPlyModelAlpha(const GM_PLY_WORK* p) { return p->group[0] ? p->group[0]->colorMul[3] : 1.0f; }

void gmPlyModelAlphaLead(GM_PLY_WORK* p) { alphaApply(p, p->state == 33); }

void gmPlyModelAlphaPartner(GM_PLY_WORK* p) {
  // Being solid wins over being faded: in the states and conditions gathered in `solid` the alpha
  // climbs back to 1.0 even while the partner overlaps the lead.
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  const GM_OBJ_WORK* tornado = gmPlyHooks().tornadoObj ? gmPlyHooks().tornadoObj() : nullptr;
  // The tornado's mode 5 is the first word of its work.
  const bool solid = between(p->state, 46, 100) || p->state == 25 || (lead && lead->state == 33) ||
                     (p->status & kStOverlapLight) || (tornado && tornado->word[0].i == 5);
  if (solid) {
    alphaApply(p, false);
    return;
  }
  alphaApply(p, gmPlyPartnerOverlap(p) || (p->mode & kMdTranslucent) || p->state == 33);
}

int gmPlyPartnerOverlap(const GM_PLY_WORK* p) {
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  // A player is not compared with itself, since the distance would be zero and always count as
  // overlap.
  if (!lead || lead == p) return 0;
  const GM_VEC3 d{p->obj.pos.x - lead->obj.pos.x, p->obj.pos.y - lead->obj.pos.y, p->obj.pos.z - lead->obj.pos.z};
  return std::fabs(d.z) <= 32.0f && std::fabs(d.x) < 24.0f && std::fabs(d.y) < 32.0f;
}

int gmPlyPartnerOffScreen(GM_PLY_WORK* p) {
  // This return and the carried or goal-run one below leave the counter as it is, while the exempt
  // cases and being in view set it to zero.
  if (p->kind != 1 || (gmIsOnlinePlay() && gmStageNo < 28) || gmStageNo >= 28) return 0;
  const GM_PLY_WORK* lead = gmPlyOfSlot(0);
  constexpr uint32_t kOut = kGmPlyStCarried | kGmPlyStGoalRun;
  if ((p->status & kOut) || (lead && (lead->status & kOut))) return 0;
  const int32_t s = p->state;
  const bool exempt = s == 12 || s == 32 || s == 44 || between(s, 46, 51) || s == 145 || s == 200 || s == 201 ||
                      gmStageNo == 12 || gmStageNo == 15 || gmStageNo == 26 || gmStageNo == 27;
  if (exempt) {
    p->offScreen = 0;
    return 0;
  }
  // The view as the clamp to the view measures it.
  const GM_VIEW_RECT v = gmViewRect();
  const float x = p->obj.pos.x, y = p->obj.pos.y;
  // With the right edge at 480 the partner counts as outside beyond 512; exactly 512 is still
  // inside.
  const bool outside = x < float(v.left) - kOffScreenMargin || x > float(v.right) + kOffScreenMargin ||
                       y < float(v.top) - kOffScreenMargin || y > float(v.bottom) + kOffScreenMargin;
  if (!outside) {
    p->offScreen = 0;
    return 0;
  }
  // The frames must be consecutive, because one frame in view restarts the count. Clearing it on
  // success means another 120 frames pass before the next request.
  if (++p->offScreen >= kOffScreenFrames) {
    p->offScreen = 0;
    return 1;
  }
  return 0;
}

uint16_t gmPlyPartnerFlightTilt(GM_PLY_WORK* p) {
  if (!p->tailOn) {
    p->targetTilt = 0;
    p->tailAngle = 0;
    return 0;
  }
  const float vx = p->obj.speed.x, vy = p->obj.speed.y;
  uint16_t target = 0;
  if (vx != 0.0f || vy != 0.0f) {
    // The tilt is proportional to the slope, clamped to 4, so that 4 maps to a quarter turn
    // (0x4000): vx 2 and vy 1 give 0.5 * 0.25 * 16384 = 2048. With vx zero the division is
    // replaced by the clamp value.
    float c = vx != 0.0f ? vy / vx : std::copysign(4.0f, vy);
    c = std::fmin(std::fmax(c, -4.0f), 4.0f);
    target = uint16_t(qxAngleNearest(c * 0.25f * 16384.0f));
    // For a small negative vx and a downward vy the slope clamps to -4, which is 0xC000. The half
    // turn brings the vx == 0 case, 0x4000, to that same angle.
    if (gmPlyFacingLeft(p) && vx == 0.0f && vy != 0.0f) target = uint16_t(target + 0x8000);
  }
  const uint16_t tilt = p->tailAngle;
  p->prevTilt = tilt;
  p->targetTilt = target;
  // The 16-bit wrap gives the signed shorter way round. A gap of 45 degrees (0x2000) or more is
  // closed at twice the rate.
  const int32_t diff = int16_t(uint16_t(target - tilt));
  const int32_t step = std::abs(diff) >= 0x2000 ? 1024 : 512;
  uint16_t next;
  // The two quarters next to level meet at 0, where the angle wraps. Comparing raw values would
  // turn the tail the long way round; instead 0x100 - 0x200 wraps to 0xFF00.
  if (tilt <= 0x4000 && target >= 0xc000) {
    next = uint16_t(tilt - step);  // down across 0
  } else if (target <= 0x4000 && tilt >= 0xc000) {
    next = uint16_t(tilt + step);  // up across 0
  } else if (std::abs(int32_t(target) - int32_t(tilt)) <= step) {
    next = target;
  } else {
    next = uint16_t(target > tilt ? tilt + step : tilt - step);
  }
  // Holds the tilt within a quarter turn either side of level, pulling a step that went past back
  // to the nearer limit.
  if (next >= 0x4001 && next <= 0x8000) next = 0x4000;
  else if (next >= 0x8001 && next <= 0xbfff) next = 0xc000;
  p->tailAngle = next;
  return next;
}

void gmPlyPartnerTailUpdate(GM_PLY_WORK* p) {
  constexpr uint32_t kKeep = kGmDispEnded | kGmDispHeld;
  // The ended and held bits belong to the tail's own motion and are kept; the other bits follow
  // the body.
  p->tailDispFlags = (p->obj.dispFlags & ~kKeep) | kGmDispLoop | (p->tailDispFlags & kKeep);
  if (p->motion == 0) p->propellerOn = p->tailOn = 0;
  if (!p->tailOn) {
    p->tailAngle = p->prevTilt = p->targetTilt = 0;
  } else {
    const bool left = gmPlyFacingLeft(p);
    // The offsets below are fixed points turned by the body's world angle: (-10, 12) with the
    // propeller off and (-10, 4) on the ground, with x mirrored when facing left.
    const uint16_t b = uint16_t(p->obj.angle[2] + p->obj.moveAngle);
    float sb, cb;
    qxSinCosAngle(b, &sb, &cb);
    if (!p->propellerOn) {
      p->tailAngle = uint16_t(p->obj.angle[2] + (left ? -0x2000 : 0x2000));
      p->tailOffset[0] = left ? 10 * cb - 12 * sb : -12 * sb - 10 * cb;
      p->tailOffset[1] = left ? 10 * sb + 12 * cb : 12 * cb - 10 * sb;
    } else if (!gmPlyOnGround(p) && p->motion == 39) {
      const uint16_t t = gmPlyPartnerFlightTilt(p);
      float st, ct;
      qxSinCosAngle(uint16_t(t + p->obj.moveAngle), &st, &ct);
      p->tailOffset[0] = left ? 10 * ct : -10 * ct;
      p->tailOffset[1] = left ? 10 * st : -10 * st;
      if (between(p->tailMotion, 3, 5)) {
        // What is left is measured after this frame's step. From tilt 0 toward 0x4000, facing
        // right, the tail is at 0x400 with 0x3C00 to go, so motion 4 is used; once 0x3000 or less
        // remains it is back to 3.
        const int32_t togo = int16_t(uint16_t(p->targetTilt - p->tailAngle));
        int32_t index = 3;
        if (togo > 0x3000) index = left ? 5 : 4;
        else if (togo < -0x3000) index = left ? 4 : 5;
        p->tailMotion = index;
        p->mode |= kMdTailOnly;
        gmPlyPartnerTailMotion(p);
      }
    } else if (gmPlyOnGround(p)) {
      // With the propeller on, in the air and in a motion other than 39, neither branch runs and
      // the tail keeps its last angle and offsets.
      p->tailAngle = p->obj.angle[2];
      p->tailOffset[0] = left ? 10 * cb - 4 * sb : -10 * cb - 4 * sb;
      p->tailOffset[1] = left ? 4 * cb + 10 * sb : 4 * cb - 10 * sb;
    }
  }
  if (p->tailLock > 0) --p->tailLock;
}

void gmPlyPartnerFrame(GM_PLY_WORK* p) {
  switch (p->kind) {
    case 0:
      gmPlyModelAlphaLead(p);
      break;
    case 1:
      // State 44 is among the exempt states of gmPlyPartnerOffScreen, so the counter stays at zero
      // while it lasts.
      if (gmPlyPartnerOffScreen(p)) gmPlyChangeState(p, 44);
      gmPlyModelAlphaPartner(p);
      gmPlyPartnerTailUpdate(p);
      break;
    default:
      gmPlyRivalBurnerLoop(p);
      break;
  }
}

int gmPlyCuePlaying(const GS_SND_CUE* c) {
  if (!c || !(c->flags & kGsSndCueActive) || !c->player) return 0;
  const int32_t s = plPlayerStatus(c->player);
  // A voice that is still preparing counts as playing, so the loops are not started again before
  // they are heard.
  return s == kPlPlayerPreparing || s == kPlPlayerPlaying;
}

void gmPlyPartnerStopLoops(GM_PLY_WORK* p) {
  const int32_t m = p->motion;
  if (!(between(m, 101, 104) || between(m, 107, 111))) cueStop(p->cues[kGmPlyCueProp]);
  if (!(m == 105 || m == 106 || between(m, 112, 114))) cueStop(p->cues[kGmPlyCueScrew]);
}

void gmPlyPartnerPropCue(GM_PLY_WORK* p) {
  GS_SND_CUE* c = p->cues[kGmPlyCueProp];
  // A running loop is left alone, so the cue name is chosen by the state at the moment it starts.
  if (!c || cueActive(c)) return;
  gsSndPlayCue(c, (p->state == 60 || p->state == 61) ? "Coop03" : "VntProp", 0);
}

void gmPlyPartnerPropCueKeep(GM_PLY_WORK* p) { gmPlyPartnerPropCue(p); }

void gmPlyPartnerScrewCue(GM_PLY_WORK* p) {
  GS_SND_CUE* c = p->cues[kGmPlyCueScrew];
  if (!c) return;
  // Unlike the propeller loop, the screw cue is stopped first and so starts over with each call.
  cueStop(c);
  gsSndPlayCue(c, "VntScrew", 0);
}

void gmPlyRivalBurnerLoop(GM_PLY_WORK* p) {
  GS_SND_CUE* c = p->cues[kGmPlyCueBurner];
  if (!c) return;
  const int32_t m = p->motion;
  if (!(between(m, 20, 22) || between(m, 166, 177) || between(m, 182, 186))) {
    cueStop(c);
    return;
  }
  if (!cueActive(c)) gsSndPlayCue(c, "RV_Burner1", 0);
  if (p->slot == 2) {
    // In the boss fight the loop fades with the rival's distance from the view.
    const float left = gmScrollOriginX(), right = left + gmCameraViewWidth();
    // Only the horizontal distance counts: inside the view the fade is 1.0, 64 units past either
    // edge it is 0.75, and at 256 units it is 0.
    const float x = p->obj.pos.x;
    const float d = x < left ? left - x : x > right ? x - right : 0.0f;
    gmBossSetFade(c, d <= 0.0f ? 1.0f : (256.0f - d) / 256.0f);
  }
}

void gmPlyLeadCueStop(GM_PLY_WORK* p) { cueStop(p->cues[kGmPlyCueLead]); }

void gmPlyAllocCuePlayers(GM_PLY_WORK* p) {
  // Each kind fills just its own slots, and null marks the rest for the other cue functions. Old
  // pointers are overwritten here, so gmPlyFreeCuePlayers must come before a second call.
  for (GS_SND_CUE*& c : p->cues) c = nullptr;
  p->cues[kGmPlyCueVoice] = gsSndCueAlloc();
  p->cues[kGmPlyCueVoice]->flags |= kCueMarked;
  if (p->kind == 0) {
    p->cues[kGmPlyCueLead] = gsSndCueAlloc();
  } else if (p->kind == 1) {
    p->cues[kGmPlyCueProp] = gsSndCueAlloc();
    p->cues[kGmPlyCueProp]->flags |= kCueMarked;
    p->cues[kGmPlyCueScrew] = gsSndCueAlloc();
    p->cues[kGmPlyCueScrew]->flags |= kCueMarked;
  } else {
    p->cues[kGmPlyCueBurner] = gsSndCueAlloc();
  }
}

void gmPlyFreeCuePlayers(GM_PLY_WORK* p) {
  // Taking the slot by reference lets it be cleared after the free, so that a repeated call finds
  // nothing to release.
  for (GS_SND_CUE*& c : p->cues) {
    if (!c) continue;
    gsSndStopCue(c, 0);
    gsSndCueFree(c);
    c = nullptr;
  }
}

void gmPlyCameraZoomReset(int follow) {
  gmCameraMgr.zoomTarget = 1.0f;
  gmCameraMgr.zoomStep = 0.1f;
  if (follow) gmCameraMgr.flags |= kGmCamMgrTwoPlayer;
}
