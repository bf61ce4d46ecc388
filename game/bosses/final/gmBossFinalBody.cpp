// The final boss's body: its main model, which carries the core and, through
// its nodes, the places of the core, the shield and the effects. It moves to
// the targets the controller gives it, turns to face the camera, opens,
// attacks with a box below it and explodes at the end.
#include <cmath>
#include <cstdio>

#include "framework/gsSnd.h"
#include "framework/kyMotion.h"
#include "framework/kyRand.h"
#include "framework/kyStreak.h"
#include "game/bosses/common/gmBossMotion.h"
#include "game/bosses/common/gmBossRes.h"
#include "game/bosses/final/gmBossFinal.h"
#include "game/bosses/final/gmBossFinalPartFx.h"
#include "game/objects/gmCamera.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModel.h"
#include "game/objects/gmObjMath.h"
#include "game/objects/gmObjSys.h"
#include "game/objects/gmStageObj.h"
#include "game/player/base/gmPlyWork.h"
#include "platform/plCallLog.h"

namespace gm::boss {

namespace {

using namespace final_fx;

// Commands reach the body as events: OnEvent turns an event into a request bit, and Update reads
// the bits once a frame and moves between states through Enter, which sets up motion, counter, hit
// box and effects. The effects made there look at the same bits from their own step functions and
// end themselves when their bit drops, so clearing a bit winds down both the state and what it
// spawned. moveTime, attackTime and explosionTime are copied into the shared counter on entry and
// must be set before the state begins.
constexpr int32_t kBodyModel = 0;
constexpr uint32_t kBodyMoveFlags = 0x2100;
constexpr uint32_t kBodyDispFlags = 0x8410000;
constexpr uint32_t kBodyStageFlags = 0x8000;
constexpr float kBodyScriptRate = 0.15f;
constexpr float kBodyDepth = 120.0f;
constexpr float kBodyLift = -10.0f;
constexpr int16_t kAttackBox = 128;
constexpr int16_t kAttackStrength = 3;
// Angle units, 65536 to a turn. The snap range is one below the step, so a step cannot overshoot:
// a difference of 600 goes 344, 88, then 0 in three frames, and a half turn takes 128.
constexpr int32_t kTurnSnap = 255, kTurnStep = 256;
// Update compares the frame with these by exact equality, so the loop and the cue depend on the
// animation landing on whole frames.
constexpr float kMatLoopEnd = 101.0f, kMatLoopStart = 1.0f, kMatCueFrame = 40.0f;
constexpr float kOpenSpeed = 0.5f;
constexpr int32_t kOpenCue2 = 90, kOpenCue3 = 200, kOpenCue4 = 460;
constexpr float kFlash = 100.0f;
constexpr int32_t kExplodeEvery = 60;
constexpr float kAcceptHalfWidth = 75.0f, kAcceptTop = 64.0f, kAcceptBottom = 112.0f;

enum : int32_t {
  kEffExplosion = 205,
  kEffLastExplosion = 206,
  kEffSlam = 208,
  kEffBeamNear = 210,
  kEffBeamFar = 211,
  kEffAttack = 212,
  kEffGlowA = 213,
  kEffGlowB = 214,
};

// Idle has to stay 0, because the controller's AddBody writes a plain 0 into state.
enum : int32_t { kBodyIdle = 0, kBodyOpening, kBodyGlow, kBodyFlinch, kBodyHold, kBodyMove, kBodyAttack, kBodySlam, kBodyExplode };

// The idle step's order: the first request set picks the state.
struct BodyPick {
  uint32_t bit;
  int32_t state;
};
// Order is priority: with move and attack both requested, the body moves first. The move clears
// its own bit on arrival, and the next idle frame then picks the attack.
constexpr BodyPick kBodyPicks[] = {{kGmBossFinalBodyOpening, kBodyOpening}, {kGmBossFinalBodyGlow, kBodyGlow},
                           {kGmBossFinalBodyFlinch, kBodyFlinch},   {kGmBossFinalBodyHold, kBodyHold},
                           {kGmBossFinalBodyMove, kBodyMove},       {kGmBossFinalBodyAttack, kBodyAttack},
                           {kGmBossFinalBodySlam, kBodySlam},       {kGmBossFinalBodyExplode, kBodyExplode}};

// Events 2 to 9 and the bit each sets.
constexpr uint32_t kBodyEventBits[10] = {0,
                                     0,
                                     kGmBossFinalBodyOpening,
                                     kGmBossFinalBodyGlow,
                                     kGmBossFinalBodyFlinch,
                                     kGmBossFinalBodyHold,
                                     kGmBossFinalBodyMove,
                                     kGmBossFinalBodyAttack,
                                     kGmBossFinalBodySlam,
                                     kGmBossFinalBodyExplode};
// The mask leaves out 0x80 and the bits from 0x200 up, so requests there outlive a new event.
constexpr uint32_t kEventCleared = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x100;

// The glow effects: effect and node key.
struct Glow {
  int32_t effect;
  int32_t key;
};
// Keys 2 to 7 are node links made in Init; Enter stores the key in the effect's word[0], where
// bodyGlowStep reads it.
constexpr Glow kGlows[6] = {{kEffGlowA, 2}, {kEffGlowB, 3}, {kEffGlowB, 4}, {kEffGlowA, 5}, {kEffGlowB, 6},
                            {kEffGlowB, 7}};

CFinalBody* bodyOfEffect(const GM_OBJ_WORK* e) { return dynamic_cast<CFinalBody*>(parentPart(e)); }

// The core reads this box's active flag each frame to switch its own inner box, so changing it
// here affects the core as well.
GM_HIT_BOX& attackBox(GM_OBJ_WORK* o) { return gmStageObj(o)->box[1]; }

// The motion test comes before the parent test so that a glow whose body is gone still ends.
void bodyGlowStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  CFinalBody* b = bodyOfEffect(e);
  if (!b) return;
  e->pos = nodePlace(b, e->word[0].i);
  if (!(b->Requests() & kGmBossFinalBodyGlow)) effectStop(e);
}

// Follows node key 1 in place and rotation. Once the attack bit drops it hands itself to
// gmObjKillAfterMotion, so the effect no longer follows the body while it fades out.
void attackStep(GM_OBJ_WORK* e) {
  CFinalBody* b = bodyOfEffect(e);
  if (!b) return;
  QX_VECTOR at{};
  QX_QUATERNION rot{0, 0, 0, 1};
  b->GetNodeWorld(1, &at, &rot, nullptr);
  // Node places have y up and game objects y down, hence the sign change.
  e->pos = GM_VEC3{at.x, -at.y, at.z};
  if (e->effect) e->effect->quat = rot;
  if (!(b->Requests() & kGmBossFinalBodyAttack)) {
    effectStop(e);
    e->main2 = gmObjKillAfterMotion;
  }
}

// Sound and picture end separately: the cue stops with the attack bit, while the beam stays
// through a move or slam that follows. Without a body r is 0, so both end at once. The cue pointer
// is nulled so that a later frame cannot free it twice.
void beamStep(GM_OBJ_WORK* e) {
  if (motionEnded(e)) e->flags |= kGmObjKill;
  const CFinalBody* b = bodyOfEffect(e);
  const uint32_t r = b ? b->Requests() : 0u;
  if (!(r & kGmBossFinalBodyAttack) && e->cue) {
    cueStop(e->cue);
    gsSndCueFree(e->cue);
    e->cue = nullptr;
  }
  if (!(r & (kGmBossFinalBodyMove | kGmBossFinalBodyAttack | kGmBossFinalBodySlam))) {
    e->flags |= kGmObjKill;
    e->main2 = nullptr;
  }
}

void beams(CFinalBody* b) {
  if (GM_EFF_WORK* e = effect(kEffBeamNear, b->object, beamStep)) effectOffset(e, 100.0f, 0.0f, 0.0f, true);
  // The far beam alone carries the cue, so the pair sounds once.
  if (GM_EFF_WORK* e = effect(kEffBeamFar, b->object, beamStep)) {
    effectOffset(e, 1700.0f, 0.0f, 0.0f, true);
    e->obj.cue = gsSndCueAlloc();
    gsSndPlayCue(e->obj.cue, "k2_BossF_20", 0);
  }
}

void explosion(CFinalBody* b) {
  GM_EFF_WORK* e = effect(kEffExplosion, b->object, gmObjKillAfterMotion);
  // Cosmetic scatter: drawn from the run-time generator, never from the
  // game's, so that peers keep the same game sequence.
  const float a = float(kyRand()) / 32768.0f * 300.0f - 150.0f;
  // A draw of 0 gives -150, 16384 gives 0 and 32767 just under 150.
  const float c = float(kyRand()) / 32768.0f * 300.0f - 150.0f;
  if (!e) return;
  // The flag decides which axis takes the first scatter value: x with z fixed at 64, or z with x
  // fixed at -64. The second goes to y either way.
  if (e->obj.dispFlags & 0x400000) {
    gmEffSetOffset(e, a, -c, 64.0f);
  } else {
    gmEffSetOffset(e, -64.0f, -c, a);
  }
}

}  // namespace

void CFinalBody::Init() {
  GM_OBJ_WORK* o = object;
  if (GM_BOSS_CLASS_WORK* w = gmBossClassWork(o); w && model(kBodyModel))
    gmObjAttachModel(&w->modelBuf, o, model(kBodyModel));
  gmBossAttachMotion(kMotionsBody, o);
  gmBossAttachMatMotion(kMatBody, o);
  o->dispFlags &= ~0xCu;
  if (o->model && o->model->motion) {
    kyMotionSet(o->model->motion, 0, 0);
    o->model->motionId[0] = 0;
    o->model->motionFrame[0] = 0.0f;
  }
  o->flags |= kGmObjNoCull;
  o->moveFlags |= kBodyMoveFlags;
  o->dispFlags |= kBodyDispFlags;
  gmStageObj(o)->stageFlags |= kBodyStageFlags;
  o->scriptRate = kBodyScriptRate;
  // Relative to the spawned depth, so the placement still counts.
  o->pos.z -= kBodyDepth;
  o->word[0].u = 0;
  translation = QX_VECTOR{0.0f, kBodyLift, 0.0f};
  GM_HIT_BOX& box = attackBox(o);
  gmHitBoxSet(&box, -kAttackBox, -kAttackBox, kAttackBox, kAttackBox, -kAttackBox, kAttackBox);
  box.accept = gmBossFinalBodyAccept;
  box.strength = kAttackStrength;
  // The box starts switched off; entering the attack state turns it on.
  box.flags &= ~kGmHitActive;
  if (o->model) {
    gmBossPartNodesStart(this);
    // The first number is the key used by GetNodeWorld and nodePlace. The core sits on key 0, the
    // shield and the attack test use key 1, and the glows use 2 to 7.
    const GM_BOSS_NODE_PAIR pairs[] = {{0, 1}, {1, 54}, {2, 55}, {3, 56}, {4, 57}, {5, 58}, {6, 59}, {7, 60}};
    gmBossPartNodeLink(this, pairs, 8);
  }
  keepWorld = true;
  colour.on = true;
  eventsOn = true;
  // This cue belongs to the body and is freed in Release; the opening plays its loop on it.
  o->cue = gsSndCueAlloc();
}

void CFinalBody::Release() {
  if (object && object->cue) {
    gsSndCueFree(object->cue);
    object->cue = nullptr;
  }
  CFinalPart::Release();
}

// An event replaces the running command instead of adding to it. Event 7 during a move clears the
// move bit and sets the attack bit; events 0, 1 and those above 9 set nothing, which lets the body
// fall back to idle.
void CFinalBody::OnEvent(int32_t e) {
  CFinalPart::OnEvent(e);
  SetRequests(kEventCleared, false);
  if (e >= 0 && e < 10 && kBodyEventBits[e]) SetRequests(kBodyEventBits[e], true);
}

void CFinalBody::Enter(int32_t s) {
  GM_OBJ_WORK* o = object;
  state = s;
  stage = 0;
  // Any state but the attack switches the box off here, so no way out of an attack can leave it
  // hitting.
  if (s != kBodyAttack) attackBox(o).flags &= ~kGmHitActive;
  switch (s) {
    case kBodyIdle:
    case kBodyHold: gmBossSetMotion(1, o, 1, 1); break;
    case kBodyOpening: gmBossSetMotion(2, o, 0, 0); break;
    case kBodyGlow:
      gmBossSetMotion(1, o, 1, 1);
      for (const Glow& g : kGlows)
        if (GM_EFF_WORK* e = effect(g.effect, o, bodyGlowStep)) e->obj.word[0].i = g.key;
      break;
    case kBodyFlinch:
      gmBossSetMotion(3, o, 0, 1);
      StartFlash(kFlash);
      gsSndPlayCue(nullptr, "k2_BossF_19", 0);
      break;
    case kBodyMove:
      gmBossSetMotion(1, o, 1, 1);
      // Read once: a later change of moveTime does not alter a move under way, whereas moveTarget
      // is read again each frame.
      counter = moveTime;
      break;
    case kBodyAttack:
      gmBossSetMotion(4, o, 1, 1);
      counter = attackTime;
      attackBox(o).flags |= kGmHitActive;
      if (GM_EFF_WORK* e = effect(kEffAttack, o, attackStep)) e->inst.flags |= kGmEffQuat;
      // The beams belong to attacks made while the shield-cycle bit is set.
      if (Requests() & kGmBossFinalBodyShieldCycle) beams(this);
      break;
    case kBodySlam: gmBossSetMotion(6, o, 0, 1); break;
    case kBodyExplode:
      gmBossSetMotion(7, o, 1, 1);
      counter = explosionTime;
      strongRumble(0);
      strongRumble(1);
      break;
    default: break;
  }
}

void CFinalBody::Update() {
  GM_OBJ_WORK* o = object;
  o->prevPos = o->pos;
  const GM_CAMERA* cam = gmCameraGet(0);
  // Without the face-camera request the target is the present angle, so the difference is 0 and
  // nothing turns.
  const uint16_t target = (Requests() & kGmBossFinalBodyFaceCamera) && cam ? uint16_t(-cam->roll) : o->angle[2];
  // The 16-bit wrap picks the shorter way round: from 65436 to 100 the difference is 200, not
  // -65336.
  const int16_t d = int16_t(uint16_t(target - o->angle[2]));
  if (std::abs(int32_t(d)) <= kTurnSnap) {
    o->angle[2] = target;
  } else {
    o->angle[2] = uint16_t(o->angle[2] + (d > 0 ? kTurnStep : -kTurnStep));
  }
  if (GM_MODEL* m = o->model) {
    if (m->texAnimFrame == kMatLoopEnd) m->texAnimFrame = kMatLoopStart;
    if (m->texAnimFrame == kMatCueFrame) gsSndPlayCue(nullptr, "k2_BossF_06", 0);
  }

  // Bits and motion end are read once, before any state change, so a motion started by Enter below
  // is not mistaken for an ended one.
  const uint32_t r = Requests();
  const bool ended = motionEnded(o);
  switch (state) {
    case kBodyIdle:
      // A picked state does its first work on the next frame.
      for (const BodyPick& p : kBodyPicks) {
        if (r & p.bit) {
          Enter(p.state);
          break;
        }
      }
      break;
    case kBodyOpening:
      // Tested before the missing opening bit, since a move event clears that bit too; the other
      // order would put an idle frame in between.
      if (r & kGmBossFinalBodyMove) {
        cueStop(o->cue);
        counter = 0;
        Enter(kBodyMove);
        break;
      }
      if (!(r & kGmBossFinalBodyOpening)) {
        counter = 0;
        Enter(kBodyIdle);
        break;
      }
      if (stage == 0) {
        // The intro holds the opening by the motion's speed.
        if (o->model && o->model->motionSpeed[0] < kOpenSpeed) break;
        gsSndPlayCue(o->cue, "k2_BossF_12", 0);
        counter = 0;
        stage = 1;
        break;
      }
      ++counter;
      // The counter starts when the motion reaches speed: the first cue restarts at 90, gives way
      // to a second at 200 and a third at 460.
      if (counter == kOpenCue2) {
        cueStop(o->cue);
        gsSndPlayCue(o->cue, "k2_BossF_12", 0);
      } else if (counter == kOpenCue3) {
        cueStop(o->cue);
        gsSndPlayCue(nullptr, "k2_BossF_13", 0);
      } else if (counter == kOpenCue4) {
        cueStop(o->cue);
        gsSndPlayCue(nullptr, "k2_BossF_14", 0);
      }
      break;
    case kBodyGlow:
      if (!(r & kGmBossFinalBodyGlow)) Enter(kBodyIdle);
      break;
    case kBodyFlinch:
      if (stage == 0 && ended) {
        gmBossSetMotion(1, o, 1, 1);
        stage = 1;
      }
      // An explode event clears the flinch bit and sets its own, so the body goes straight to
      // exploding without an idle frame.
      if (!(r & kGmBossFinalBodyFlinch)) Enter(r & kGmBossFinalBodyExplode ? kBodyExplode : kBodyIdle);
      break;
    case kBodyHold:
      if (!(r & kGmBossFinalBodyHold)) Enter(kBodyIdle);
      break;
    case kBodyMove:
      --counter;
      // Losing the move bit early also puts the body on its target, so an interrupted move never
      // stops halfway.
      if (!(r & kGmBossFinalBodyMove) || counter < 1) {
        SetRequests(kGmBossFinalBodyMove, false);
        o->pos = moveTarget;
        Enter(kBodyIdle);
      } else if (o->pos.x != moveTarget.x || o->pos.y != moveTarget.y || o->pos.z != moveTarget.z) {
        // Dividing what is left by the frames left gives equal steps. With moveTime 4 and 80 to
        // go, the counter runs 3, 2, 1 and each step is about 26.7; the fourth frame settles on
        // the target. The test above keeps the divisor at 1 or more.
        const float n = float(counter);
        o->pos.x += (moveTarget.x - o->pos.x) / n;
        o->pos.y += (moveTarget.y - o->pos.y) / n;
        o->pos.z += (moveTarget.z - o->pos.z) / n;
      }
      break;
    case kBodyAttack: {
      int32_t next = -1;
      // Stage 0 lasts attackTime frames unless a flinch, move or slam cuts it short; a cleared
      // attack bit alone is not looked at until stage 1. The box stays active through both stages.
      if (stage == 0) {
        if (r & kGmBossFinalBodyFlinch) {
          next = kBodyFlinch;
        } else if (r & kGmBossFinalBodyMove) {
          next = kBodyMove;
        } else if (r & kGmBossFinalBodySlam) {
          next = kBodySlam;
        } else if (--counter <= 0) {
          gmBossSetMotion(5, o, 1, 1);
          stage = 1;
        }
      } else if (!(r & kGmBossFinalBodyAttack)) {
        // A move is not tested here: it passes through idle, which picks it up a frame later.
        next = r & kGmBossFinalBodyFlinch ? kBodyFlinch : (r & kGmBossFinalBodySlam ? kBodySlam : kBodyIdle);
      }
      if (next >= 0) {
        Enter(next);
        cueStop(o->cue);
      }
      break;
    }
    case kBodySlam:
      // The raised pose is held in stage 1 until the slam bit is cleared. A bit cleared earlier
      // waits for the first motion to finish, then the blow lands with effect and streak, and idle
      // follows on the next frame.
      if (stage == 0 && ended) {
        gmBossSetMotion(4, o, 1, 1);
        stage = 1;
      } else if (stage == 1 && !(r & kGmBossFinalBodySlam)) {
        gmBossSetMotion(6, o, 0, 1);
        effect(kEffSlam, o, gmObjKillAfterMotion);
        gmBossFinalStreak(o->pos);
        stage = 2;
      } else if (stage == 2) {
        Enter(kBodyIdle);
      }
      break;
    case kBodyExplode:
      if (stage != 0) break;
      // Zero is a multiple too: an explosionTime of 120 gives bursts at 120, 60 and 0, the last
      // together with the final explosion.
      if (counter % kExplodeEvery == 0) {
        explosion(this);
        gsSndPlayCue(nullptr, "Boss0_02", 0);
      }
      if (counter > 0) {
        --counter;
      } else {
        if (GM_EFF_WORK* e = effect(kEffLastExplosion, o, gmObjKillAfterMotion))
          effectOffset(e, -64.0f, 0.0f, 0.0f, false);
        gsSndPlayCue(nullptr, "Boss0_03", 0);
        stage = 1;  // done: nothing more
      }
      break;
    default: break;
  }
}

}  // namespace gm::boss

using namespace gm::boss;
using namespace gm::boss::final_fx;

// Narrows the cube-shaped attack box to a zone under node key 1. The player's offset is turned
// back by the body's angle so that the zone turns with the body. Unturned, a player 50 to the side
// and 90 below is accepted, while one 30 below is refused although inside the box.
int gmBossFinalBodyAccept(GM_HIT_BOX* self, GM_HIT_BOX* other) {
  const auto* body = dynamic_cast<const CFinalBody*>(gmBossClassPartOf(self ? self->owner : nullptr));
  const GM_PLY_WORK* p = contactPlayer(other);
  if (!body || !p) return 0;
  const GM_VEC3 k = nodePlace(body, 1);
  float x = p->obj.pos.x - k.x, y = p->obj.pos.y - k.y;
  gmRotate2D(&x, &y, uint16_t(-int32_t(body->object->angle[2])));
  return std::fabs(x) <= kAcceptHalfWidth && y >= kAcceptTop && y <= kAcceptBottom ? 1 : 0;
}

// Each burst is also written to the call log ("gmBossFinalStreak x y z"):
// the streak slots are reused, so the log is what a test can count.
void gmBossFinalStreak(const GM_VEC3& point) {
  KY_STREAK_DESC d{};
  d.kind = 1;
  d.life = 100.0f;
  d.source = nullptr;
  d.position[0] = point.x;
  d.position[1] = -point.y;
  d.position[2] = point.z;
  for (auto& row : d.color) {
    // Twelve values fill three colours of four: all white, with alpha 1, 0.5 and 0, so the streak
    // fades out.
    float* f = &row[0][0];
    for (int i = 0; i < 7; ++i) f[i] = 1.0f;
    f[7] = 0.5f;
    f[8] = f[9] = f[10] = 1.0f;
    f[11] = 0.0f;
  }
  d.sourceKind = 0;
  d.growth = 10.0f;
  d.width[0] = 8.0f;
  d.width[1] = 16.0f;
  d.width[2] = 8.0f;
  d.displacement[0] = 10.0f;
  d.displacement[1] = -10.0f;
  d.blending = 1;
  d.noDepthWrite = 1;
  d.depthTest = 0;
  kyStreakCreate(&d, 0);
  if (plCallLogRecording()) {
    // Three %g numbers take at most 13 characters apiece, so the line fits the buffer.
    char b[80];
    std::snprintf(b, sizeof b, "gmBossFinalStreak %g %g %g", double(point.x), double(point.y), double(point.z));
    plCallLog(b);
  }
}
