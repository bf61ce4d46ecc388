// The final boss's sequences that interrupt the attack cycle: the core hit
// (phase 2), the time-out (3), the special sequence (4) and the defeat (5),
// with the grab, spin and throw they share.
#include <cmath>

#include "framework/gsSnd.h"
#include "game/bosses/common/gmFadeObject.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalSteps.h"
#include "game/manager/base/gmGameGlobals.h"
#include "game/manager/base/gmMain.h"
#include "game/manager/play/gmRing.h"
#include "game/manager/scenery/gmMapFar.h"
#include "game/objects/gmRand.h"
#include "game/player/ai/gmPlyAi.h"
#include "game/player/draw/gmPlyEffObj.h"
#include "game/player/moves/gmPlyForms.h"
#include "game/player/base/gmPlyMotion.h"
#include "game/player/base/gmPlyWork.h"
#include "game/player/react/gmPlyBossHold.h"
#include "ui/dmFade.h"

namespace gm::boss::final_steps {

namespace {

constexpr int32_t kNoGrabStates[4] = {73, 32, 57, 24};
constexpr int32_t kGrabbedState = 201;
constexpr float kOrbitRadius = 144.0f;
constexpr int32_t kOrbitTime = 120;
constexpr float kRing6Radius = 532.0f;
constexpr float kThrowDepth = 96.0f;

struct VariantSpec {
  bool jumpBall;
  int32_t motion;
  GM_PLY_STATE_FUNC pull;
  float throwX;  // player 1's; player 2's is mirrored
  float speed;
};
// The rows are picked by the enum's number, so their order must follow Variant.
const VariantSpec& spec(Variant v) {
  static const VariantSpec kSpecs[3] = {
      {true, 39, gmPlyHeldSpin, 256.0f, -4.0f},
      {false, 152, gmPlyHeldSpinFast, -256.0f, 16.0f},
      {true, 39, gmPlyHeldSpinTilt, 512.0f, -4.0f},
  };
  return kSpecs[int(v)];
}

// A paired player, or one in any of the four listed states, makes grabBoth fail for now.
bool cannotGrab(const GM_PLY_WORK* p) {
  if (p->mode & kPlyPaired) return true;
  for (int32_t s : kNoGrabStates)
    if (p->state == s) return true;
  return false;
}

void setMotion(GM_PLY_WORK* p, int32_t motion) {
  if (gmStageNo >= 28) {
    gmPlySetMotionKv1(p, motion);
  } else if (p->kind == 1) {
    gmPlySetMotionPartner(p, motion);
  } else {
    gmPlySetMotionStd(p, motion);
  }
  p->obj.dispFlags |= kGmDispLoop;
}

}  // namespace

// Takes the players out of play for a sequence. releaseControl undoes just the hold and the AI;
// the camera and the ring manager's flag have to be put back by the sequence's own steps.
void takeControl() {
  cameraHold(true);
  const GM_PLY_WORK* p1 = player(0);
  if (p1 && (p1->mode & kPlyPaired))
    if (GM_PLY_WORK* p2 = player(1)) p2->mode |= kPlyPairPartner;
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    p->obj.moveFlags &= ~kPlyMoveSceneBits;
    p->status |= kPlyHeld;
    gmPlyAiHold(p);
  }
  if (gmRingWork) gmRingWork->flags |= kRingMgrNoCollect;
}

// Returns false while either player can't be grabbed, and the calling step then tries again. The
// first pass may already have grabbed the other player; orbit, motion and state function are set
// only once neither is blocked, so both start together.
bool grabBoth(const CFinalBoss& boss, Variant v) {
  GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  bool blocked = false;
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    if (cannotGrab(p)) {
      blocked = true;
    } else if (body) {
      gmPlyGrab(p, body);
    }
  }
  if (blocked) return false;
  const VariantSpec& sp = spec(v);
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    gmPlyAiHold(p);
    if (p->state != kGrabbedState) continue;
    // Opposite signs keep the two players on opposite sides of the orbit.
    p->obj.word[1].f = s == 1 ? -kOrbitRadius : kOrbitRadius;
    p->obj.word[2].i = 0;
    if (body) body->word[1].i = kOrbitTime;
    if (sp.jumpBall) gmPlyAttachJumpBall(p);
    if (p->motion != sp.motion) setMotion(p, sp.motion);
    p->stateFunc = sp.pull;
  }
  return true;
}

// The throw's distance is measured to a point 532 beyond ring 6's centre, on the line from the
// body through it. With the body at (0, 0) and ring 6 at (30, 40) the direction is (0.6, 0.8) and
// the point (349.2, 465.6). The two centres must have parted first: if they coincide there is no
// direction, and the point stays at the origin.
void throwBack(const CFinalBoss& boss, Variant v) {
  GM_VEC3 l{};
  const GM_OBJ_WORK* body = boss.PartObject(kFinalKeyBody);
  const GM_OBJ_WORK* r6 = boss.PartObject(kFinalKeyRing6);
  if (body && r6 && (body->pos.x != r6->pos.x || body->pos.y != r6->pos.y)) {
    const float dx = r6->pos.x - body->pos.x, dy = r6->pos.y - body->pos.y;
    const float len = std::hypot(dx, dy);
    l = GM_VEC3{r6->pos.x + dx / len * kRing6Radius, r6->pos.y + dy / len * kRing6Radius, r6->pos.z};
  }
  const VariantSpec& sp = spec(v);
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    const float d = std::hypot(l.x - p->obj.pos.x, l.y - p->obj.pos.y);
    gmPlyThrow(p, s == 1 ? -sp.throwX : sp.throwX, d, kThrowDepth, sp.speed);
    setLane(p, false);
  }
}

// A missing player 1 counts as done, and player 2 is looked at only when both take part.
bool throwsDone() {
  const GM_PLY_WORK* p1 = player(0);
  if (p1 && p1->state == kGrabbedState) return false;
  const GM_PLY_WORK* p2 = player(1);
  return !(bothTakePart() && p2 && p2->state == kGrabbedState);
}

void releaseControl() {
  for (int32_t s = 0; s < 2; ++s) {
    if (GM_PLY_WORK* p = player(s)) {
      p->status &= ~kPlyHeld;
      gmPlyAiResume(p);
    }
  }
}

}  // namespace gm::boss::final_steps

namespace gm::boss {
namespace {

using namespace final_steps;

constexpr int32_t kDefeatScore = 1000;
constexpr uint32_t kFadeDrawValue = 11;
constexpr float kWhiteFrames = 300.0f;
constexpr uint32_t kPlyTimeoutLand = 0x20024000;
constexpr int32_t kTumbleDelay = 120, kTumbleTime = 180;
constexpr int32_t kHideLevel = 2, kShowLevel = 1;

// Falls back to the boss object, and then to the origin, when there is no body.
GM_VEC3 seqBodyPos(const CFinalBoss& b) {
  const GM_OBJ_WORK* o = b.PartObject(kFinalKeyBody);
  return o ? o->pos : (b.object ? b.object->pos : GM_VEC3{});
}

void seqFrame0(CFinalBoss& b) { gmBossFinalFrameBody(b, 0.0f); }
void faceCamera(CFinalBoss& b) { b.SetRequests(kFinalKeyBody, kGmBossFinalBodyFaceCamera, true); }
void ringDepth(CFinalBoss& b) { ringDepthToBody(b); }

// The common end of the core hit and special sequences: ring collecting, player control and core
// contact are all given back before the fight starts.
void settleAndResume(CFinalBoss& b) {
  if (gmRingWork) gmRingWork->flags &= ~kRingMgrNoCollect;
  releaseControl();
  b.SetRequests(kFinalKeyCore, kGmBossFinalCoreNoContact, false);
  b.StartFight();
}

// --- core hit ---

void hit1End(CFinalBoss& b) {
  // The last hit branches off to the defeat here, before the players are grabbed.
  if (b.hitsLeft <= 0) {
    b.StartDefeat();
    return;
  }
  // Leaving without Next keeps the sequence on this row, so the grab is tried again until both
  // players can be held.
  if (!grabBoth(b, Variant::CoreHit)) return;
  b.Post(kFinalKeyCore, 0);
  ringsGather(b, 30, 5);
  b.Next(90);
}
void hit2End(CFinalBoss& b) {
  b.Next(120);
  gsSndPlayCue(nullptr, "k2_BossF_18", 0);
}
void hit3End(CFinalBoss& b) {
  b.Post(kFinalKeyBody, 0);
  ringsSpreadFromBody(b);
  b.Next(30);
}
void hit4End(CFinalBoss& b) {
  ringsSettle(b, 0);
  throwBack(b, Variant::CoreHit);
  // With 6, 3 or 1 hits left the figure gets event 6, 7 or 8 and the special sequence follows. At
  // other counts the camera is freed and the fight resumes once the throws are over.
  const int32_t figureEvent = b.hitsLeft == 1 ? 8 : (b.hitsLeft == 3 ? 7 : (b.hitsLeft == 6 ? 6 : 0));
  if (figureEvent) {
    b.Post(kFinalKeyFigure, figureEvent);
    b.StartSpecial();
    return;
  }
  cameraHold(false);
  b.Next(0);
}
void hit5End(CFinalBoss& b) {
  if (throwsDone()) settleAndResume(b);
}

// Each row pairs a step for every frame with one for its end. The number given to Next is the time
// of the row that follows, so these last 30 (from Begin), 90, 120, 30 and 0 frames, longer where a
// grab or throw has to be waited for.
constexpr CFinalBoss::Row kCoreHitRows[] = {
    {faceCamera, hit1End}, {seqFrame0, hit2End}, {nullptr, hit3End}, {nullptr, hit4End}, {nullptr, hit5End},
};

// --- time-out ---

void out1Each(CFinalBoss& b) {
  faceCamera(b);
  seqFrame0(b);
}
void out1End(CFinalBoss& b) {
  if (!grabBoth(b, Variant::Timeout)) return;
  b.Post(kFinalKeyBody, 8);
  bodyCue(b, "k2_BossF_07");
  b.Next(360);
}
void out2Each(CFinalBoss& b) {
  if (b.timer == 240) bodyCue(b, "k2_BossF_08");
}
void out2End(CFinalBoss& b) {
  const GM_VEC3 p = seqBodyPos(b);
  bodyMoveTo(b, p.x, p.y, -120.0f, 30);
  ringsSpreadFromBody(b);
  bodyCueStop(b);
  gsSndPlayCue(nullptr, "k2_BossF_09", 0);
  b.Next(20);
}
void out3End(CFinalBoss& b) {
  cameraHold(false);
  for (int32_t s = 0; s < 2; ++s)
    if (GM_PLY_WORK* p = player(s)) p->extra &= ~kPlyInScene;
  throwBack(b, Variant::Timeout);
  b.Next(10);
  gmMapFarSetVisible(kShowLevel, &gmMapFarStage, 1);
}
void out4End(CFinalBoss& b) {
  ringsSettle(b, 10);
  b.Next(0);
}
void out5End(CFinalBoss& b) {
  // Unlike settleAndResume, this frees the players first, with kPlyTimeoutLand set, and leaves
  // core contact to out6End after a further row of 5 frames.
  if (!throwsDone()) return;
  for (int32_t s = 0; s < 2; ++s) {
    if (GM_PLY_WORK* p = player(s)) {
      p->obj.moveFlags |= kPlyTimeoutLand;
      p->status &= ~kPlyHeld;
      gmPlyAiResume(p);
    }
  }
  if (gmRingWork) gmRingWork->flags &= ~kRingMgrNoCollect;
  b.Next(5);
}
void out6End(CFinalBoss& b) {
  b.SetRequests(kFinalKeyCore, kGmBossFinalCoreNoContact, false);
  b.StartFight();
}

constexpr CFinalBoss::Row kTimeoutRows[] = {
    {out1Each, out1End},  {out2Each, out2End}, {ringDepth, out3End},
    {nullptr, out4End}, {nullptr, out5End}, {nullptr, out6End},
};

// --- special ---

void sp1End(CFinalBoss& b) { b.Next(120); }
void sp2End(CFinalBoss& b) {
  if (!grabBoth(b, Variant::Special)) return;
  const GM_VEC3 p = seqBodyPos(b);
  bodyMoveTo(b, p.x, p.y, -1000.0f, 30);
  ringsGather(b, 30, 5);
  b.Next(90);
}
QX_VECTOR unit(float x, float y, float z) {
  const float len = std::sqrt(x * x + y * y + z * z);
  return len > 0.0f ? QX_VECTOR{x / len, y / len, z / len} : QX_VECTOR{0.0f, 0.0f, 0.0f};
}
void sp3End(CFinalBoss& b) {
  b.Post(kFinalKeyBody, 5);
  const float r = float(gmRand() % 300u);
  // r is 0 to 299, and no axis can come out zero: r and r + 100 can't both be 0, r + 150 is
  // positive and r - 300 negative. For r = 0 the first is about (0, 0.71, -0.71).
  const QX_VECTOR axes[3] = {unit(r, r + 100.0f, r - 100.0f), unit(r + 150.0f, r - 200.0f, r + 250.0f),
                             unit(r - 300.0f, r + 150.0f, r - 150.0f)};
  for (int32_t i = 0; i < 3; ++i) {
    if (CFinalRing* ring = b.Ring(kFinalKeyRing4 + i)) {
      // Axis and times must be in place before event 7 asks for the tumble. A delay of 120 and a
      // tumble of 180 fill the 300 frames given to Next.
      ring->tumbleAxis = axes[i];
      ring->tumbleDelay = kTumbleDelay;
      ring->tumbleTime = kTumbleTime;
    }
    b.Post(kFinalKeyRing4 + i, 7);
  }
  b.Next(300);
}
void sp4Each(CFinalBoss& b) {
  if (b.timer == 238) bodyCue(b, "k2_BossF_01");
}
void sp4End(CFinalBoss& b) {
  bodyCueStop(b);
  const GM_VEC3 p = seqBodyPos(b);
  bodyMoveTo(b, p.x, p.y, -120.0f, 30);
  ringsSpreadFromBody(b);
  b.Next(30);
}
void sp5End(CFinalBoss& b) {
  cameraHold(false);
  for (int32_t s = 0; s < 2; ++s)
    if (GM_PLY_WORK* p = player(s)) p->extra &= ~kPlyInScene;
  ringsSettle(b, 0);
  throwBack(b, Variant::Special);
  b.Next(0);
}
void sp6End(CFinalBoss& b) {
  if (throwsDone()) settleAndResume(b);
}

constexpr CFinalBoss::Row kSpecialRows[] = {
    {seqFrame0, sp1End},    {nullptr, sp2End}, {ringDepth, sp3End},
    {sp4Each, sp4End}, {ringDepth, sp5End}, {nullptr, sp6End},
};

// --- defeat ---

void def1End(CFinalBoss& b) {
  // Fades to opaque white over 300 frames, the same time as the next row. If the fade object can't
  // be made, the defeat goes on without it.
  if (GM_FADE_OBJ_WORK* w = gmFadeObjectCreate(sizeof(GM_FADE_OBJ_WORK), kFadeDrawValue)) {
    dmFadeInit(&w->fade, w->fade.priority, w->fade.key, 0, 0, 0, 0, 0, 255, 255, 255, 255, kWhiteFrames, 0, 0);
  }
  b.Next(300);
}
void def2End(CFinalBoss& b) { b.Next(30); }
void def3End(CFinalBoss& b) {
  gmStageStatus |= kGmStCleared;
  // Clearing step and rows leaves the boss with no sequence to run.
  b.step = nullptr;
  b.rows = nullptr;
}

constexpr CFinalBoss::Row kDefeatRows[] = {{seqFrame0, def1End}, {nullptr, def2End}, {nullptr, def3End}};

}  // namespace

// Blocks further core contact and clears the CoreHit request, so the same hit can't start the
// sequence twice. hitsLeft is looked at only when the first row ends.
void CFinalBoss::StartCoreHit() {
  SetPhase(kFinalPhaseCoreHit);
  Post(kFinalKeyFigure, 5);
  SetRequests(kFinalKeyCore, kGmBossFinalCoreNoContact, true);
  SetRequests(kFinalKeyCore, kGmBossFinalCoreHit, false);
  Post(kFinalKeyCore, 1);
  Post(kFinalKeyBody, 4);
  ringsSettle(*this, 0);
  takeControl();
  Begin(kCoreHitRows, 30);
}

// The scene flag and hidden far map set here are undone by out3End, and the blocked core contact
// by out6End.
void CFinalBoss::StartTimeout() {
  SetPhase(kFinalPhaseTimeout);
  const GM_VEC3 p = seqBodyPos(*this);
  bodyMoveTo(*this, p.x, p.y, -400.0f, 30);
  Post(kFinalKeyFigure, 1);
  SetRequests(kFinalKeyCore, kGmBossFinalCoreNoContact, true);
  ringsGather(*this, 30, 5);
  for (int32_t s = 0; s < 2; ++s)
    if (GM_PLY_WORK* q = player(s)) q->extra |= kPlyInScene;
  takeControl();
  Begin(kTimeoutRows, 30);
  gmMapFarSetVisible(kHideLevel, &gmMapFarStage, 0);
}

// hit4End starts this right after its own throw, so players may still be on their way; sp2End
// waits until both can be grabbed again.
void CFinalBoss::StartSpecial() {
  SetPhase(kFinalPhaseSpecial);
  for (int32_t s = 0; s < 2; ++s)
    if (GM_PLY_WORK* q = player(s)) q->extra |= kPlyInScene;
  SetRequests(kFinalKeyCore, kGmBossFinalCoreNoContact, true);
  Post(kFinalKeyBody, 0);
  takeControl();
  Begin(kSpecialRows, 30);
}

// Holds the players with its own loop instead of takeControl, so the pair flag and the ring
// manager's flag are left alone. None of the defeat rows gives control back.
void CFinalBoss::StartDefeat() {
  SetPhase(kFinalPhaseDefeat);
  Post(kFinalKeyFigure, 9);
  // The time is stored before event 9 is posted, so the body already has it when it handles the
  // event.
  if (CFinalBody* body = Body()) body->explosionTime = 300;
  Post(kFinalKeyBody, 9);
  ringsSettle(*this, 0);
  cameraHold(true);
  if (GM_PLY_WORK* p1 = player(0)) p1->score += kDefeatScore;
  for (int32_t s = 0; s < 2; ++s) {
    GM_PLY_WORK* p = player(s);
    if (!p) continue;
    p->obj.moveFlags &= ~kPlyMoveSceneBits;
    p->status |= kPlyHeld;
    gmPlyAiHold(p);
  }
  GM_PLY_WORK* p1 = player(0);
  if (p1 && (p1->status & kPlySuper)) gmPlyRevertForm(p1);
  Begin(kDefeatRows, 120);
}

}  // namespace gm::boss
