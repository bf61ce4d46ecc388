// Row 4's arena sequence: the stage object's steps from the wait for the boss
// and the lead player to the act clear, the camera zoom, and the small
// presentation services the body's states use (debris emitters, delayed cues
// and shakes, the lead player's camera offset, the red alarm of phase two,
// the scroll release and the final white fade).
#include <algorithm>
#include <cmath>

#include "framework/gsSnd.h"
#include "framework/kyRand.h"
#include "framework/kyScreen.h"
#include "framework/kySound.h"
#include "game/bosses/common/gmBossFlash.h"
#include "game/bosses/row4/gmBossRow4.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/gimmicks/course/gmGmkCameraLimits.h"
#include "game/manager/screens/gmFix.h"
#include "game/manager/play/gmGameCamera.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/scenery/gmMap.h"
#include "game/manager/play/gmSound.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjSys.h"
#include "game/player/moves/gmPlyScripted.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plAudio.h"

namespace gm::row4 {

namespace {

// Two status bits that r4aIntro takes off the lead together, just before it puts the lead into
// state 0.
constexpr uint32_t kR4aAutoControl = 0x40400000;
constexpr uint32_t kR4aOutOfPlay = kGmPlyStCarried;
// Used for two waits in a row: from the killing blow to the scroll release, and then as the
// longest time r4aRunOff lets the lead stay in the air.
constexpr int32_t kR4aBeatenFrames = 120;
constexpr int32_t kR4aDebrisFrames = 240;
constexpr int32_t kR4aClearFrames = 60;
// The killing blow's rumble: both motors at 0x4000, held against any
// weaker request by a strength of 0xC000.
constexpr uint16_t kR4aBeatenRumble = 0x4000;
constexpr uint16_t kR4aBeatenStrength = 0xC000;
constexpr float kR4aZoomStep = 0.008f;
constexpr float kR4aZoomNear = 0.7f;
constexpr int32_t kR4aExtent = 6;
constexpr uint32_t kR4aServiceDisp = 0x1020;
constexpr int16_t kR4aCamDown[2] = {0, 92};
constexpr int16_t kR4aCamSide[2] = {56, 0};
// One entry per shake row, passed as the second argument of gmCameraShake. gmBossFinalShakeSet
// refuses rows outside 0 to 5, so a longer table needs that limit raised as well.
constexpr float kR4aShakes[6] = {4, 4, 8, 8, 8, 16};
constexpr int32_t kR4aWhiteFrames = 300;
constexpr uint16_t kR4aAlarmPriority = 0;
constexpr uint16_t kR4aWhitePriority = 6;

GM_BOSS_FINAL_STAGE_WORK* r4aW(GM_OBJ_WORK* o) { return gmBossFinalStage(o); }
GM_PLY_WORK* r4aLead() { return gmPlyOfSlot(0); }

// A service object: an effect with no parent, never culled.
template <class W>
W* r4aService(GM_OBJ_FUNC main) {
  // The block is created as an effect and then used as W, so W must begin with a GM_EFF_WORK. The
  // caller fills in the fields that follow it.
  GM_EFF_WORK* e = gmEffCreate(sizeof(W), nullptr);
  if (!e) return nullptr;
  e->obj.dispFlags |= kR4aServiceDisp;
  e->obj.flags |= kGmObjNoCull;
  e->obj.main2 = main;
  return reinterpret_cast<W*>(e);
}

// --- arena steps ---

void r4aClear(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  // The countdown used by the arena steps: a timer of 60 returns 59 times and goes on at the 60th
  // call, while a timer that is already 0 goes on at once.
  if (w->arenaTimer > 0 && --w->arenaTimer > 0) return;
  gmStageStatus |= kGmStCleared;
  w->arenaStep = nullptr;
}

void r4aWaitWhite(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  gmBossFinalDebrisStep(s);
  // r4aWhiteMain raises this flag one frame after its fade has ended. Until then the debris keeps
  // falling under the growing white.
  if (!(w->fightFlags & kFfWhiteDone)) return;
  gmBossFinalRumbleOff();
  w->arenaTimer = kR4aClearFrames;
  w->arenaStep = r4aClear;
}

// Keeps the debris running for kR4aDebrisFrames before it asks for the white fade. The timer then
// stays at 0, so a failed creation is tried again at the next call.
void r4aWhiteOut(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  gmBossFinalDebrisStep(s);
  if (w->arenaTimer > 0 && --w->arenaTimer > 0) return;
  // Without its fade the wait for the white would never end: try again next
  // frame.
  if (!gmBossFinalWhiteFadeCreate(s)) return;
  w->arenaStep = r4aWaitWhite;
}

void r4aDebris(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (!(w->fightFlags & kFfBodyLeft)) return;
  // The emitters must be filled before the step changes, because r4aWhiteOut starts stepping them
  // on its first call.
  gmBossFinalDebrisInit(s);
  w->arenaTimer = kR4aDebrisFrames;
  w->arenaStep = r4aWhiteOut;
}

// Waits for the lead to land, but no longer than the timer set by r4aRelease: at the 120th call it
// reaches 0 and the run starts even in mid-air. With no lead the sequence simply moves on to the
// debris.
void r4aRunOff(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (w->arenaTimer > 0) --w->arenaTimer;
  GM_PLY_WORK* lead = r4aLead();
  if (lead && !(lead->obj.moveFlags & kGmMoveGround) && w->arenaTimer != 0) return;
  if (lead) gmPlyRunToX(lead, float(gmCameraBounds().pixelWidth), 1);
  w->arenaStep = r4aDebris;
}

void r4aRelease(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (w->arenaTimer > 0 && --w->arenaTimer > 0) return;
  w->arenaTimer = kR4aBeatenFrames;
  // The timer is set again first because r4aRunOff shares it. The scroll object works on its own
  // from here, so the right bound is already moving while the lead is still landing.
  gmBossFinalScrollReleaseCreate();
  w->arenaStep = r4aRunOff;
}

void r4aBeaten(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (!(w->fightFlags & kFfBeaten)) return;
  // With the flag gone, gmBossFinalCameraZoom sets its target back to 1.0 for the rest of the
  // sequence.
  w->fightFlags &= ~kFfZoom;
  // Bit 0x100000 tells the manager the boss is beaten (online it also
  // closes the pop-up).
  gmStageStatus = (gmStageStatus & ~kGmStActTimer) | kGmStPopupRequest;
  w->arenaTimer = kR4aBeatenFrames;
  gmBossFinalRumble(-1.0f, kR4aBeatenRumble, kR4aBeatenStrength);
  w->arenaStep = r4aRelease;
}

void r4aLastStand(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (!(w->fightFlags & kFfLastStand)) return;
  // A floor that can't be spawned is tolerated: only its parent link is skipped, and the layer,
  // map and step changes below still happen.
  if (GM_OBJ_WORK* floor = gmEvtSpawnObj(kFloorType, s->pos.x, s->pos.y, 0, nullptr, 0))
    floor->parent = gmObjHandle(s);
  if (GM_PLY_WORK* lead = r4aLead()) {
    lead->obj.flags &= ~kGmObjLayer1;
    lead->controlByte = 0;
  }
  if (GM_MAP_WORK* map = gmMapWork()) map->flags |= kGmMapNoBackGrid;
  w->arenaStep = r4aBeaten;
}

void r4aIntro(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (!(w->fightFlags & kFfRoared)) return;
  gmStageStatus |= kGmStActTimer;
  // A lead that is being carried keeps its status and state, since a change of state here would
  // break into that. The fight itself starts either way, because the flags and the step below
  // don't depend on the lead.
  if (GM_PLY_WORK* lead = r4aLead(); lead && !(lead->status & kR4aOutOfPlay)) {
    lead->status &= ~kR4aAutoControl;
    gmPlyChangeState(lead, 0);
  }
  w->fightFlags |= kFfZoom;
  w->arenaStep = r4aLastStand;
}

float r4aHalfViewPixels() {
  const GM_CAMERA_PIXELS& v = (gmGameFlags & kGmGfWide) ? gmCameraPixelViewWide : gmCameraPixelView;
  return float(v.w) / 2.0f;
}

bool r4aNarrow() {
  return kyScreen.flags & kKyLaunchNarrow;
}

// Saves the lead's camera shift only the first time. If a second offset is set before a restore,
// the saved pair is still the one from before the boss touched it, not the first boss offset.
void r4aCamOffsetSet(GM_OBJ_WORK* s, const int16_t v[2]) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  GM_PLY_WORK* lead = r4aLead();
  if (!lead) return;
  if (!(w->fightFlags & kFfCamSaved)) {
    w->savedCamOffset[0] = lead->cameraShift[0];
    w->savedCamOffset[1] = lead->cameraShift[1];
    w->fightFlags |= kFfCamSaved;
  }
  lead->cameraShift[0] = v[0];
  lead->cameraShift[1] = v[1];
}

// --- service objects ---

struct R4aDelayed {
  // Must stay first, because the object pointer is cast straight to this struct.
  GM_EFF_WORK eff;
  int32_t what;  // the cue id or the shake row
  int32_t delay;
};

void r4aCueLaterMain(GM_OBJ_WORK* o) {
  auto* d = reinterpret_cast<R4aDelayed*>(o);
  if (d->delay > 0 && --d->delay > 0) return;
  // gmBossFinalCueLater stores -1 when it had no sound system or no name to look up. The object
  // then waits out its delay and ends silently.
  if (d->what >= 0) gsSndPlayCueId(d->what);
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

void r4aShakeLaterMain(GM_OBJ_WORK* o) {
  auto* d = reinterpret_cast<R4aDelayed*>(o);
  if (d->delay > 0 && --d->delay > 0) return;
  gmBossFinalShakeSet(d->what);
  o->flags |= kGmObjKill;
  o->main2 = nullptr;
}

struct R4aScroll {
  GM_EFF_WORK eff;
  float ramp;
};

void r4aScrollMain(GM_OBJ_WORK* o) {
  auto* r = reinterpret_cast<R4aScroll*>(o);
  // The creator starts the ramp at 1.0 and the clamp holds it there, so each frame asks for a
  // right limit one unit beyond the present one. A smaller start value would ease in by 0.05 a
  // frame.
  r->ramp = std::clamp(r->ramp + 0.05f, 0.0f, 1.0f);
  const GM_MAP_COLL& bounds = gmCameraBounds();
  const float end = float(int32_t(bounds.width) * 64);
  float x = float(bounds.right) + r->ramp;
  // The last frame still sets the limit, exactly at the end of the map: a width of 100 stops at
  // 6400. That is why the object is only marked here and the call below still runs.
  if (x >= end) {
    x = end;
    o->flags |= kGmObjKillNext;
    o->main2 = nullptr;
  }
  const GM_GMK_LIMITS right{0x4, 0, 0, 0, 0};
  gmGmkSetCameraLimits(&right, x, 0.0f);
}

// The alarm: a fade object with the pulse's state behind it.
struct R4aAlarm {
  GM_FADE_OBJ_WORK fade;
  GM_OBJ_HANDLE stage;
  // Next step of the pulse: 0 fades to red, 1 holds it, 2 fades back, 3 holds again, and 4 stands
  // for a finished cycle.
  int32_t phase;
  // Row of kAlarmTimes for the running cycle. It changes only between cycles, whereas cueMode
  // follows the stage's finalMode at once.
  int32_t mode;
  int32_t hold;
  int32_t cueCount;
  int32_t cueOn;
  int32_t cueMode;
};

bool r4aFadeAtEnd(GM_OBJ_WORK* o) {
  const DM_FADE* f = gmFadeObjectFade(o);
  return f && f->elapsed >= f->length;
}

// Starts one part of the pulse for each call. Fades and holds take turns, and r4aAlarmMain calls
// again only when both have run out. The loop turns at most twice, since a finished cycle goes
// back to phase 0, which returns.
void r4aAlarmPulse(R4aAlarm* a) {
  GM_OBJ_WORK* o = &a->fade.obj;
  GM_OBJ_WORK* s = gmObjGet(a->stage);
  for (;;) {
    const int32_t* t = kAlarmTimes[a->mode];
    static constexpr uint8_t kDark[4] = {255, 0, 0, 0};
    static constexpr uint8_t kRed[4] = {204, 0, 0, 63};
    switch (a->phase) {
      case 0:
        gmBossFadeRestart(o, kDark, kRed, float(t[0]), 0);
        a->phase = 1;
        return;
      case 1:
        a->hold = t[1];
        a->phase = 2;
        return;
      case 2:
        gmBossFadeRestart(o, kRed, kDark, float(t[2]), 1);
        a->phase = 3;
        return;
      case 3:
        a->hold = t[3];
        a->phase = 4;
        return;
      default:
        // The cycle is over: the next one runs at once, at the timings of
        // the mode now.
        a->phase = 0;
        a->mode = s ? std::clamp(r4aW(s)->finalMode, 0, 1) : a->mode;
        break;
    }
  }
}

void r4aAlarmMain(GM_OBJ_WORK* o) {
  auto* a = reinterpret_cast<R4aAlarm*>(o);
  GM_OBJ_WORK* s = gmObjGet(a->stage);
  if (!s || !(r4aW(s)->fightFlags & kFfAlarm)) {
    o->flags |= kGmObjKill;
    o->main2 = nullptr;
    return;
  }
  const int32_t mode = std::clamp(r4aW(s)->finalMode, 0, 1);
  if (a->cueOn) {
    if (a->cueCount > 0) --a->cueCount;
    // The cue is played again when its time is up, or early when the mode changes, so that its
    // repeat time always belongs to the current mode.
    if (a->cueCount == 0 || mode != a->cueMode) {
      gsSndPlayCue(nullptr, "FinalBoss10", 0);
      a->cueMode = mode;
      a->cueCount = kAlarmCueTimes[mode];
      a->cueOn = 1;
    }
  }
  // The hold starts counting on the frame after it was set: a hold of 5 takes five frames to reach
  // 0, and the sixth starts the next part.
  if (a->hold == 0 && r4aFadeAtEnd(o)) {
    r4aAlarmPulse(a);
  } else if (a->hold > 0) {
    --a->hold;
  }
}

struct R4aWhite {
  GM_FADE_OBJ_WORK fade;
  GM_OBJ_HANDLE stage;
  int32_t ended;
};

// Works over two frames. When the fade ends, it switches off the alarm and hides the fix display
// under the full white. One frame later it reports kFfWhiteDone, which r4aWaitWhite is waiting
// for.
void r4aWhiteMain(GM_OBJ_WORK* o) {
  auto* w = reinterpret_cast<R4aWhite*>(o);
  GM_OBJ_WORK* s = gmObjGet(w->stage);
  if (w->ended) {
    if (s) r4aW(s)->fightFlags |= kFfWhiteDone;
    w->fade.fade.priority = 0;
    // Only the step is removed. No kill flag is set, so the white object itself remains.
    o->main2 = nullptr;
    return;
  }
  if (!r4aFadeAtEnd(o)) return;
  if (s) r4aW(s)->fightFlags &= ~kFfAlarm;
  if (gmFixWork) gmFixWork->flags |= kGmFixHidden;
  w->ended = 1;
}

}  // namespace

void gmBossFinalArenaStart(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  // Both flags are needed, so calls made too early do nothing. A call with both set always goes
  // back to r4aIntro and sends the lead running again, so it must not be repeated once the
  // sequence is under way.
  if ((w->fightFlags & (kFfAtStart | kFfTrigger)) != (kFfAtStart | kFfTrigger)) return;
  gmStageStatus &= ~kGmStActTimer;
  gmSoundPlayFinalMusic();
  if (GM_PLY_WORK* lead = r4aLead()) gmPlyRunToX(lead, w->playerTargetX, 0);
  w->arenaStep = r4aIntro;
}

// Zooms out as the two move apart sideways: up to 200 apart gives 1.0, 250 gives 0.8, and 400
// would give 0.5 but is held at 0.7. A body more than 100 above the player gives 1.0 whatever the
// distance.
float gmBossFinalZoomFor(float playerX, float playerY, float bodyX, float bodyY) {
  if (bodyY - playerY < -100.0f) return 1.0f;
  const float dx = std::fabs(playerX - bodyX);
  if (dx == 0.0f) return 1.0f;
  return std::clamp(200.0f / dx, kR4aZoomNear, 1.0f);
}

// Maps zoom 0.7 to 6 cells and 1.0 to 8, cutting off fractions: 0.9 gives about 7.3 and so 7.
int32_t gmBossFinalExtentFor(float zoom) {
  return int32_t((zoom - kR4aZoomNear) / (1.0f - kR4aZoomNear) * 2.0f + float(kR4aExtent));
}

void gmBossFinalCameraZoom(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  GM_OBJ_WORK* body = gmObjGet(w->body);
  if (!(w->fightFlags & kFfZoom)) {
    gmCameraMgr.zoomTarget = 1.0f;
    gmMapViewCells[0] = gmMapViewCells[1] = kR4aExtent;
    gmCameraMgr.zoomStep = kR4aZoomStep;
    return;
  }
  GM_PLY_WORK* lead = r4aLead();
  if (!body || !lead) return;
  const float z = gmBossFinalZoomFor(lead->obj.pos.x, lead->obj.pos.y, body->pos.x, body->pos.y);
  gmCameraMgr.zoomTarget = z;
  float rate = kR4aZoomStep;
  if (GM_CAMERA* cam = gmCameraGet(0)) {
    // Near a scroll bound the view would cross it: hold the zoom there.
    const float perPixel = kGmCameraZoomScale / z;
    const GM_MAP_COLL& b = gmCameraBounds();
    const float half = r4aHalfViewPixels();
    // The distances to both bounds are turned into view pixels at the target zoom and compared
    // with half the view. A step of 0 stops the change, though the target above is still written.
    if ((cam->base.x - float(b.left)) / perPixel < half || (float(b.right) - cam->base.x) / perPixel < half)
      rate = 0.0f;
  }
  gmMapViewExtra = 1;
  gmMapViewCells[0] = gmBossFinalExtentFor(z);
  gmMapViewCells[1] = kR4aExtent;
  gmCameraMgr.zoomStep = rate;
}

void gmBossFinalEmitterStep(GM_BOSS_FINAL_EMITTER* e) {
  if (e->delay != 0) {
    --e->delay;
    return;
  }
  const float rx = float(kyRand()) / 32768.0f * e->xRange;
  const float ry = float(kyRand()) / 32768.0f * e->yRange;
  bool cue = false;
  // Spreads the cue over the bursts: at a rate of 0.25 the sum reaches 1.0 on every fourth burst.
  // The remainder is kept, so uneven rates stay right on average.
  if (e->cueAcc < 1.0f) {
    e->cueAcc += e->cueRate;
    if (e->cueAcc >= 1.0f) {
      e->cueAcc -= 1.0f;
      cue = true;
    }
  }
  if (GM_OBJ_WORK* t = gmObjGet(e->target)) {
    // The offset marks the middle of the area, so half of each range is taken off before the
    // random part is added.
    const GM_VEC3 p{t->pos.x + e->xOffset - e->xRange / 2.0f + rx, t->pos.y + e->yOffset - e->yRange / 2.0f + ry,
                    t->pos.z + 64.0f};
    auto at = [&p](GM_EFF_WORK* fx) {
      if (fx) fx->obj.pos = p;
    };
    switch (e->kind) {
      case 0:
        at(gmEffSpawn(7, nullptr));
        if (cue) gsSndPlayCue(nullptr, "Boss0_02", 0);
        break;
      case 1:
        at(gmEffSpawn(7, nullptr));
        at(gmEffSpawnBoss(0, nullptr));
        if (cue) gsSndPlayCue(nullptr, "Boss0_02", 0);
        break;
      case 2:
        at(gmEffSpawn(8, nullptr));
        if (cue) gsSndPlayCue(nullptr, "Boss0_03", 0);
        break;
      default:
        break;
    }
  }
  // The delay is drawn even if the target is gone. With both limits at 5, five frames count down
  // and the sixth makes the next burst.
  e->delay = int32_t(float(e->minDelay) + float(kyRand()) / 32768.0f * float(e->maxDelay - e->minDelay));
}

void gmBossFinalDebrisInit(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  const int32_t vw = gmObjSys.viewW;
  const GM_OBJ_HANDLE lead = r4aLead() ? gmObjHandle(&r4aLead()->obj) : GM_OBJ_HANDLE{};
  GM_BOSS_FINAL_EMITTER& a = w->debris[0];
  // Starts one and a quarter view widths left of the lead. For a view of 480 that is -600.
  a = GM_BOSS_FINAL_EMITTER{lead, 0, 0, 5, 5, 0.25f, 0.0f, -float(vw + vw / 4), 0.0f, float(vw / 2), 96.0f};
  GM_BOSS_FINAL_EMITTER& b = w->debris[1];
  b = GM_BOSS_FINAL_EMITTER{lead, 2, 0, 15, 15, 0.25f, 0.0f, -float(vw + vw / 4) - 32.0f, 0.0f, float(vw / 2), 128.0f};
}

void gmBossFinalDebrisStep(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  const int32_t vw = gmObjSys.viewW;
  const float ends[2] = {-8.0f - float(vw / 4), -8.0f - float((vw / 2) / 2) - 32.0f};
  for (int i = 0; i < 2; ++i) {
    // Moves the area 8 to the right each frame and stops it at its end. For a view of 480 the
    // first goes from -600 to -128 and the second from -632 to -160, both in 59 frames.
    w->debris[i].xOffset = std::min(w->debris[i].xOffset + 8.0f, ends[i]);
    gmBossFinalEmitterStep(&w->debris[i]);
  }
}

void gmBossFinalCamOffsetDown(GM_OBJ_WORK* s) { r4aCamOffsetSet(s, kR4aCamDown); }

void gmBossFinalCamOffsetSide(GM_OBJ_WORK* s) {
  if (r4aNarrow()) r4aCamOffsetSet(s, kR4aCamSide);
}

void gmBossFinalCamOffsetRestore(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (!(w->fightFlags & kFfCamSaved)) return;
  if (GM_PLY_WORK* lead = r4aLead()) {
    lead->cameraShift[0] = w->savedCamOffset[0];
    lead->cameraShift[1] = w->savedCamOffset[1];
  }
  // Cleared even when there is no lead to give the shift back to, so the next offset saves a fresh
  // pair.
  w->fightFlags &= ~kFfCamSaved;
  w->savedCamOffset[0] = w->savedCamOffset[1] = 0;
}

void gmBossFinalCamOffsetSideRestore(GM_OBJ_WORK* s) {
  // Needs the same test as the setter. Otherwise a wide screen, which never got the side offset,
  // would lose a downward offset still in use.
  if (r4aNarrow()) gmBossFinalCamOffsetRestore(s);
}

void gmBossFinalShakeSet(int32_t row) {
  if (row < 0 || row >= 6) return;
  gmCameraShake(0.0f, kR4aShakes[row], 0.0f, 0);
}

GM_OBJ_WORK* gmBossFinalShakeLater(int32_t row, int32_t delay) {
  R4aDelayed* d = r4aService<R4aDelayed>(r4aShakeLaterMain);
  if (!d) return nullptr;
  d->what = row;
  d->delay = delay;
  return &d->eff.obj;
}

GM_OBJ_WORK* gmBossFinalCueLater(const char* name, int32_t delay) {
  R4aDelayed* d = r4aService<R4aDelayed>(r4aCueLaterMain);
  if (!d) return nullptr;
  // The id is looked up now; the cue sheets may change before it plays.
  KY_SOUND_SYS* snd = kySoundSystem();
  d->what = snd && snd->audio && name ? int32_t(plAudioCueIdOf(snd->audio, name)) : -1;
  d->delay = delay;
  return &d->eff.obj;
}

void gmBossFinalAlarmStart(GM_OBJ_WORK* s) {
  GM_BOSS_FINAL_STAGE_WORK* w = r4aW(s);
  if (w->fightFlags & kFfAlarm) return;
  w->fightFlags |= kFfAlarm;
  GM_FADE_OBJ_WORK* f = gmFadeObjectCreate(sizeof(R4aAlarm), kR4aAlarmPriority);
  if (!f) return;
  auto* a = reinterpret_cast<R4aAlarm*>(f);
  f->obj.parent = gmObjHandle(s);
  f->obj.main2 = r4aAlarmMain;
  static constexpr uint8_t kClear[4] = {0, 0, 0, 0};
  gmBossFadeRestart(&f->obj, kClear, kClear, 1.0f, 0);
  a->stage = gmObjHandle(s);
  a->phase = 0;
  a->mode = std::clamp(w->finalMode, 0, 1);
  a->hold = 0;
  // Starts the first fade to red straight away, so phase, mode and hold must be set before this
  // call.
  r4aAlarmPulse(a);
  a->cueMode = a->mode;
  a->cueCount = kAlarmCueTimes[a->mode];
  a->cueOn = 1;
  gsSndPlayCue(nullptr, "FinalBoss10", 0);
}

GM_OBJ_WORK* gmBossFinalScrollReleaseCreate() {
  R4aScroll* r = r4aService<R4aScroll>(r4aScrollMain);
  if (!r) return nullptr;
  r->ramp = 1.0f;
  return &r->eff.obj;
}

GM_OBJ_WORK* gmBossFinalWhiteFadeCreate(GM_OBJ_WORK* s) {
  GM_FADE_OBJ_WORK* f = gmFadeObjectCreate(sizeof(R4aWhite), kR4aWhitePriority);
  if (!f) return nullptr;
  auto* w = reinterpret_cast<R4aWhite*>(f);
  f->obj.parent = gmObjHandle(s);
  f->obj.main2 = r4aWhiteMain;
  static constexpr uint8_t kClear[4] = {0, 0, 0, 0};
  static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
  gmBossFadeRestart(&f->obj, kClear, kWhite, float(kR4aWhiteFrames), 0);
  w->stage = gmObjHandle(s);
  return &f->obj;
}

}  // namespace gm::row4
