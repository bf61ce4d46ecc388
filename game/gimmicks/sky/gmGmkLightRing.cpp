/*
 * Runs a ride in which one or two players are caught, swung and shot onward. A homing hit on the
 * trigger sends the players to the ring, where touching it gives each one a handle; when both
 * places are filled and the trigger has finished rising, the handles swing, and
 * gmGmkLightRingHoldStep carries the players along. A receiver on a pillar then takes them over,
 * turns, launches them and returns to rest. The parts find each other through handles and signal
 * through flag bits in the general words, while gLightRingHeld tells the receivers which ring
 * number is in use.
 */
#include "game/gimmicks/sky/gmGmkLightRing.h"

#include <cmath>
#include <cstring>

#include "framework/gsSnd.h"
#include "framework/gsTask.h"
#include "framework/kyMotion.h"
#include "game/gimmicks/common/gmGmkPly.h"
#include "game/gimmicks/common/gmGmkSlotAnims.h"
#include "game/gimmicks/common/gmGmkSolidShape.h"
#include "game/gimmicks/common/gmGmkTouchBox.h"
#include "game/objects/gmDraw.h"
#include "game/objects/gmEff.h"
#include "game/objects/gmEvtLayer.h"
#include "game/objects/gmEvtMgr.h"
#include "game/objects/gmHitBox.h"
#include "game/objects/gmModelSet.h"
#include "game/objects/gmObjSys.h"
#include "game/player/base/gmPlyState.h"
#include "game/player/base/gmPlyWork.h"

namespace {

constexpr int32_t kRingDepthEntry = 4;
constexpr uint32_t kLightRingMoveSet = 0x2101;
constexpr uint32_t kRingStageFlag = 0x4000, kRingPartStageFlag = 0x6000;
constexpr uint32_t kRingHandleKeep = 0x210;
constexpr uint32_t kRingPlayerCarried = 0x400000;  // player draw flag while a handle carries it
constexpr uint32_t kRingPlayerLocked = 0x400000;   // player status: input locked on the way up
constexpr uint32_t kRingPlayerPose = 0x8000;       // player action: the handle's rotation applies
constexpr uint32_t kRingTexAnimEnded = 0x2000000;
constexpr int32_t kRingZoneRow = 3;
constexpr int32_t kRingModel = 0, kHandleModel = 1, kTriggerModel = 2, kReceiverModel = 3, kPillarModel = 4,
                  kBodyModel = 5;
constexpr int32_t kRingHoldMotion = 5, kRingIdleMotion = 4;
constexpr int32_t kHandleNode = 1;

// Number of the ring last caught, or -1 for none. gmGmkLightRingAttach sets it, and the receiver
// clears it once both places are filled.
int32_t gLightRingHeld = -1;

// ---- models and animations ----

const GM_MODEL* ringSet(int32_t* count) { return gmModelSetKept(kGmGmkLightRingModelSlot, count); }

GM_MODEL* ringAttach(GM_OBJ_WORK* o, GM_MODEL* own, int32_t model, bool motions, bool mats) {
  int32_t count = 0;
  const GM_MODEL* set = ringSet(&count);
  GM_MODEL* m = gmGmkAttachModel(o, own, set, count, model, kRingDepthEntry);
  if (!m) return nullptr;
  if (motions) gmGmkBindSlotMotions(m, kGmGmkLightRingMotionSlot);
  if (mats) gmGmkBindSlotMatAnims(m, kGmGmkLightRingMatSlot);
  return m;
}

int32_t motionOf(const GM_OBJ_WORK* o) {
  // The low 16 bits are the motion number. Without a model the result is -1, which matches no
  // motion number compared here.
  return o && o->model ? int32_t(o->model->motionId[0] & 0xFFFF) : -1;
}
bool motionEnded(const GM_OBJ_WORK* o) { return (o->dispFlags & kGmDispEnded) != 0; }
// The motion has reached its last frame - n.
bool motionNear(const GM_OBJ_WORK* o, float n) {
  const GM_MODEL* m = o->model;
  // With no motion bound there are no frames to compare, so the end flag decides. With a last
  // frame of 60 and n = 2 the answer is true from frame 58.
  if (!m || !m->motion) return motionEnded(o);
  return m->motionFrame[0] >= kyMotionLastFrame(m->motion, int32_t(m->motionId[0])) - n;
}
void setMotion(GM_OBJ_WORK* o, int32_t n, bool loop = false) { gmGmkSetMotion(o, n, loop); }

// Material animations: the one shown, and whether it has reached its last
// frame - 2. A model without material animations shows none, and a wait on
// one is over at once.
int32_t matOf(const GM_OBJ_WORK* o) { return o->model ? o->model->texAnimIndex : -1; }
bool matNearEnd(const GM_OBJ_WORK* o) {
  const GM_MODEL* m = o->model;
  if (!m || !m->motion || !kyMatAnimRecord(m->motion)) return true;
  return m->texAnimFrame >= kyMatAnimLastFrame(m->motion) - 2.0f;
}
void setMat(GM_OBJ_WORK* o, int32_t n) {
  if (o->model) gmGmkSelectMatAnim(o->model, n);
  // Clearing the end flag here keeps matEnded from taking the end of the previous animation for
  // the end of the new one.
  o->dispFlags &= ~kRingTexAnimEnded;
}
bool matEnded(const GM_OBJ_WORK* o) {
  const GM_MODEL* m = o->model;
  if (!m || !m->motion || !kyMatAnimRecord(m->motion)) return true;
  return (o->dispFlags & kRingTexAnimEnded) != 0;
}

// ---- lookups ----

template <class W>
W* workOf(GM_OBJ_HANDLE h) {
  GM_OBJ_WORK* o = gmObjGet(h);
  return o ? gmGmkWork<W>(o) : nullptr;
}

GM_PLY_WORK* playerOf(GM_HIT_BOX* other) {
  GM_OBJ_WORK* po = other ? other->owner : nullptr;
  return po && po->kind == kGmObjKindPlayer ? gmPlyWork(po) : nullptr;
}

bool approachingOrHolding(const GM_PLY_WORK* p) {
  return p->state == kGmGmkLightRingApproach || p->state == kGmGmkLightRingHolding;
}

void solid(GM_STAGE_OBJ_WORK* so, uint16_t w, uint16_t h, int16_t left, int16_t top, uint32_t stageFlag) {
  so->solid.owner = &so->obj;
  so->solid.width = w;
  so->solid.height = h;
  so->solid.boxLeft = left;
  so->solid.boxTop = top;
  gmGmkSolidBlock(&so->solid);
  so->stageFlags |= stageFlag;
}

GM_GMK_CREATE partCreate(uint32_t moveSet = kLightRingMoveSet) {
  GM_GMK_CREATE c;
  c.moveSet = moveSet;
  return c;
}

GM_OBJ_WORK* spawnPart(uint16_t type, GM_OBJ_WORK* parent, float x, float y, int32_t mirror) {
  static const uint8_t kNone[4] = {};
  // The part gets the parent's flags and parameter bytes. That is how a handle reads the swing
  // choice in param[2] of its ring, and a receiver the direction, speed and number of its pillar.
  const GM_EVT_REC* rec = gmStageObj(parent)->rec;
  GM_OBJ_WORK* part = gmEvtSpawnObj(type, x, y, rec ? rec->flags : 0, rec ? rec->param : kNone, mirror);
  if (part) part->parent = gmObjHandle(parent);
  return part;
}

void partMirror(GM_OBJ_WORK* o, int32_t extra) {
  if (extra == 1) o->angle[1] = 0x8000;
}

// ---- the ring ----

void ringSideEffect(GM_GMK_LRING* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  float side = w->mirror ? -64.0f : 64.0f;
  // The mirror and the flip cancel out: a mirrored ring with a flipped swing puts the effect at
  // +64 again.
  if (w->sideFlip) side = -side;
  if (GM_EFF_WORK* e = gmEffSpawnZone(29, o, kRingZoneRow)) gmEffSetOffset(e, side, -32.0f, 0.0f);
}

void ringRelease(GM_GMK_LRING* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Both handles call this when their delay runs out. The one that comes while the release motion
  // is still running changes nothing, so motion and effect are not restarted.
  if (motionOf(o) == kRingHoldMotion) return;
  setMotion(o, kRingHoldMotion);
  if (GM_OBJ_WORK* body = gmObjGet(w->body)) setMotion(body, 7);
  if (GM_OBJ_WORK* trig = gmObjGet(w->trigger)) setMotion(trig, 3);
  ringSideEffect(w);
  o->word[0].u |= kGmGmkLightRingReleased | kGmGmkLightRingMatAdvance;
}

// Steps the ring's material animation 3, 0, 1, 2, 3 and ends the release. At most one material
// step from the chain is taken per call: a restart request leads to 0, which runs into 1; 1 stays
// until ringRelease asks for the advance; 2 then runs back into the resting 3.
void ringState(GM_GMK_LRING* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  uint32_t& f = o->word[0].u;
  if (f & kGmGmkLightRingMatRestart) {
    f &= ~kGmGmkLightRingMatRestart;
    setMat(o, 0);
  } else if (matOf(o) == 0 && matNearEnd(o)) {
    // An advance requested while 0 is still showing stays pending in the flag and is taken once 1
    // is shown.
    setMat(o, 1);
  } else if (matOf(o) == 1 && (f & kGmGmkLightRingMatAdvance)) {
    f &= ~kGmGmkLightRingMatAdvance;
    setMat(o, 2);
  } else if (matOf(o) == 2 && matNearEnd(o)) {
    setMat(o, 3);
  }
  // Two frames before the release motion ends, the ring, body and trigger go back to rest
  // together. Material 3 is forced here, which is also what gmGmkLightRingAttach needs to see
  // before it asks for another restart.
  if (motionOf(o) == kRingHoldMotion && motionNear(o, 2.0f)) {
    setMotion(o, kRingIdleMotion);
    if (GM_OBJ_WORK* body = gmObjGet(w->body)) body->word[0].u |= 0x2;
    if (GM_OBJ_WORK* trig = gmObjGet(w->trigger)) setMotion(trig, 2);
    setMat(o, 3);
    f &= ~kGmGmkLightRingReleased;
  }
  if (f & kGmGmkLightRingSideFx) {
    f &= ~kGmGmkLightRingSideFx;
    ringSideEffect(w);
  }
}

// ---- the trigger ----

void triggerState(GM_GMK_LRING_PART* w);

void triggerWaitMotion1(GM_GMK_LRING_PART* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (!motionEnded(o)) return;
  setMotion(o, 2);
  gmGmkCuePlay(o, "LightRing01");
  // A null state marks the trigger as free: gmGmkLightRingTriggerHit accepts a new hit, and
  // handleHold stops waiting and begins its delay.
  w->state = nullptr;
}

void triggerState(GM_GMK_LRING_PART* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The value 3 means both player places are filled; gmGmkLightRingAttach sets the two bits. Until
  // then the trigger stays at the end of motion 0.
  if (!motionEnded(o) || o->word[0].u != 3) return;
  setMotion(o, 1);
  w->state = triggerWaitMotion1;
}

void triggerStart(GM_GMK_LRING_PART* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  setMotion(o, 0);
  if (GM_GMK_LRING* ring = workOf<GM_GMK_LRING>(w->ring)) ring->so.obj.word[0].u |= kGmGmkLightRingSideFx;
  gmGmkCuePlay(o, "LightRing01");
  // Drops the place bits of the previous ride. Left at 3, they would let the trigger go on before
  // anyone had caught a handle.
  o->word[0].u = 0;
  w->state = triggerState;
}

// ---- the body ----

void bodyState(GM_GMK_LRING_PART* w) {
  // Bit 0x1 comes from the catch and shows material 5; bit 0x2 comes from the end of the ring's
  // release and shows 6, which runs into the resting 4. Each bit is cleared as it is taken, so it
  // acts once.
  GM_OBJ_WORK* o = &w->so.obj;
  uint32_t& f = o->word[0].u;
  if (f & 0x1) {
    f &= ~0x1u;
    setMat(o, 5);
  } else if (f & 0x2) {
    f &= ~0x2u;
    setMat(o, 6);
  } else if (matOf(o) == 6 && matNearEnd(o)) {
    setMat(o, 4);
  }
}

// ---- the handle ----

void handleSwing(GM_GMK_LRING_PART* w);
void handleEnd(GM_GMK_LRING_PART* w);

void handleDestroy(GS_TASK_HEAD* head) {
  if (auto* o = static_cast<GM_OBJ_WORK*>(head->extra)) {
    GM_GMK_LRING_PART* w = gmGmkWork<GM_GMK_LRING_PART>(o);
    // The cue and the node matrices belong to this part's work, so they are let go before the
    // general stage object release.
    gmGmkCueRelease(&w->cue);
    gmSnmRelease(&w->snm);
  }
  gmStageObjRelease(head);
}

// Works in two stages: it waits while the trigger rises, then counts down the delay and starts the
// swing. A ring or trigger that no longer exists counts as risen, so the handle does not wait for
// it forever.
void handleHold(GM_GMK_LRING_PART* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_GMK_LRING* ring = workOf<GM_GMK_LRING>(w->ring);
  GM_OBJ_WORK* trig = ring ? gmObjGet(ring->trigger) : nullptr;
  GM_GMK_LRING_PART* tw = trig ? gmGmkWork<GM_GMK_LRING_PART>(trig) : nullptr;
  // While the trigger still rises the handle follows it.
  if (tw && tw->state && (motionOf(trig) == 0 || motionOf(trig) == 1)) {
    const GM_PLY_WORK* other = gmPlyOfSlot(w->position == 0 ? 1 : 0);
    if (motionOf(o) != 1 && motionOf(o) != 2) {
      setMotion(o, 1);
    } else if (motionOf(o) == 1 && motionEnded(o) && !(other && other->state == kGmGmkLightRingApproach)) {
      setMotion(o, 2, true);
    }
    return;
  }
  // The decrement comes before the test: a delay of 5 waits four calls and starts the swing on the
  // fifth, and a delay of 1 or less starts it at once.
  if (--w->delay > 0) return;
  if (ring) ringRelease(ring);
  for (int slot = 0; slot < 2; ++slot) gmGmkRumble(slot, 0x2000, 30.0f);
  setMotion(o, w->swing);
  // This cue is kept in the work, unlike the ones played on the object, so that handleEnd or
  // handleDestroy can release it.
  gmGmkCuePlay(&w->cue, "LightRing02");
  w->state = handleSwing;
}

void handleIdle(GM_GMK_LRING_PART* w) {
  if (w->so.obj.word[0].u & 0x1) w->state = handleHold;
}

// Lets one call pass after the swing motion is set before handleEnd first looks at the end flag.
void handleSwing(GM_GMK_LRING_PART* w) { w->state = handleEnd; }

void handleEnd(GM_GMK_LRING_PART* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  if (!motionEnded(o)) return;
  gmGmkCueRelease(&w->cue);
  o->flags |= kGmObjKillNext;
  w->state = nullptr;
}

// Covers both swing states, so gmGmkLightRingHoldStep does not depend on which of them the handle
// is in during a given frame.
bool handleSwinging(const GM_GMK_LRING_PART* w) { return w->state == handleSwing || w->state == handleEnd; }

// ---- the pillar and the receiver ----

void pillarState(GM_GMK_LRING_PART* w) {
  // The receiver drives this through the flags: 0x1 when the first player arrives plays 10 into
  // 11, and 0x2 after the launch plays 12 into the resting 13. A 0x2 that arrives just as 10 ends
  // waits until the next call.
  GM_OBJ_WORK* o = &w->so.obj;
  uint32_t& f = o->word[0].u;
  if (f & 0x1) {
    f &= ~0x1u;
    setMat(o, 10);
  } else if (matOf(o) == 10 && matNearEnd(o)) {
    setMat(o, 11);
  } else if (f & 0x2) {
    f &= ~0x2u;
    setMat(o, 12);
  } else if (matOf(o) == 12 && matNearEnd(o)) {
    setMat(o, 13);
  }
}

void pillarSideHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_PLY_WORK* p = playerOf(other);
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  if (!p || !o || p->state != kGmGmkLightRingHolding) return;
  // The effect is chosen by the side the player came from: 27 when the remembered x is greater
  // than the present one, otherwise 26.
  gmEffSpawnZone(p->rememberedPos[0] > p->obj.pos.x ? 27 : 26, o, kRingZoneRow);
}

void receiverIdle(GM_GMK_LRING_RECEIVER* w);
void receiverTurn(GM_GMK_LRING_RECEIVER* w);
void receiverLaunch(GM_GMK_LRING_RECEIVER* w);
void receiverBack(GM_GMK_LRING_RECEIVER* w);

void receiverPillarFlag(GM_GMK_LRING_RECEIVER* w, uint32_t flag) {
  if (GM_OBJ_WORK* pillar = gmObjGet(w->pillar)) pillar->word[0].u |= flag;
}

// Turns toward `target` by `step` a frame; true once there.
bool receiverTurnTo(GM_GMK_LRING_RECEIVER* w, int16_t target, int32_t step) {
  // The 16-bit difference wraps, which gives the shorter way round. From 0 to -0x8000 it is
  // -32768, so a step of 1024 takes 32 calls; going back to 0 it is -32768 again, so the receiver
  // carries on in the same sense and closes the circle in 16 calls of 2048.
  const int32_t d = int16_t(uint16_t(target) - uint16_t(w->turn));
  if (std::abs(d) <= step) {
    w->turn = target;
  } else {
    w->turn = int16_t(uint16_t(w->turn) + uint16_t(d > 0 ? step : -step));
  }
  w->so.obj.angle[2] = uint16_t(w->turn);
  return w->turn == target;
}

void receiverIdle(GM_GMK_LRING_RECEIVER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  GM_PLY_WORK* p0 = gmPlyOfSlot(0);
  GM_PLY_WORK* p1 = gmPlyOfSlot(1);
  // Player 0 decides unless that player is neither holding nor carried while player 1 is holding.
  GM_PLY_WORK* holder = p0;
  if (p0 && p1 && p0->state != kGmGmkLightRingHolding && p0->state != kGmGmkLightRingCarried &&
      p1->state == kGmGmkLightRingHolding)
    holder = p1;
  // Material 8 shows on the receiver whose number matches the ring in use. It goes over to 9 when
  // the number is cleared, not merely when the player stops holding.
  if (holder && holder->state == kGmGmkLightRingHolding && gLightRingHeld == w->number) {
    if (matOf(o) != 8) setMat(o, 8);
  } else if (gLightRingHeld == -1 && matOf(o) == 8) {
    setMat(o, 9);
  }
}

void receiverTurn(GM_GMK_LRING_RECEIVER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // The turn waits for the motion that the first arriving player started.
  if (!motionEnded(o)) return;
  if (!receiverTurnTo(w, w->turnTarget, 1024)) return;
  static constexpr float kVel[4][2] = {{4.0f, 0.0f}, {0.0f, -4.0f}, {0.0f, 4.0f}, {-4.0f, 0.0f}};
  const int32_t d = (w->direction >= 0 && w->direction < 4) ? w->direction : 0;
  const float sign = (d == 1 || d == 3) ? -1.0f : 1.0f;
  // The speed is added along the direction of launch. With speed 6, direction 0 gives (10, 0) and
  // direction 1 gives (0, -10).
  const float vx = kVel[d][0] + ((d == 0 || d == 3) ? sign * w->speed : 0.0f);
  const float vy = kVel[d][1] + ((d == 1 || d == 2) ? sign * w->speed : 0.0f);
  setMat(o, 8);
  // Words 1 and 2 now hold the launch velocity in whole units. Word 1 held the place bits until
  // here, which works because gmGmkLightRingReceiverHit ignores touches outside receiverIdle.
  o->word[1].i = int32_t(vx);
  o->word[2].i = int32_t(vy);
  w->counter = 0;
  w->state = receiverLaunch;
}

// Has two phases split by bit 0x2 of side. First it waits for the material animation to end and
// for at least 11 calls, then sets word 0 to 1 and fires; after that it waits for the riders.
void receiverLaunch(GM_GMK_LRING_RECEIVER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  ++w->counter;
  if (!(w->side & 0x2)) {
    if (matEnded(o) && w->counter > 10) {
      o->word[0].i = 1;
      w->side |= 0x2;
      setMotion(o, 9);
      if (GM_EFF_WORK* e = gmEffSpawnZone(28, o, kRingZoneRow)) {
        // The effect's angle runs a quarter turn ahead of the direction: direction 0 gives 0x4000,
        // and direction 3 gives 0x10000, which wraps to 0.
        e->obj.angle[2] = uint16_t(0x4000 * ((w->direction & 3) + 1));
        gmEffSetOffset(e, 32.0f, 0.0f, 0.0f);
      }
      gmGmkCuePlay(o, "LightRing03");
    }
    return;
  }
  for (GM_OBJ_HANDLE h : w->rider) {
    GM_OBJ_WORK* r = gmObjGet(h);
    // A rider still in existence holds the receiver here until its own word 0 is 1. Empty places
    // and riders that are gone do not count.
    if (r && r->word[0].i != 1) return;
  }
  o->word[0].i = 2;
  w->counter = 20;
  receiverPillarFlag(w, 0x2);
  w->state = receiverBack;
}

void receiverBack(GM_GMK_LRING_RECEIVER* w) {
  GM_OBJ_WORK* o = &w->so.obj;
  // Stays in the launch pose for 20 calls, then changes the material and starts turning back on
  // the following call.
  if (w->counter > 0) {
    if (--w->counter == 0) setMat(o, 9);
    return;
  }
  if (!receiverTurnTo(w, 0, 2048)) return;
  // Word 1 must be zero before receiverIdle is entered again, since its low bits are read as
  // filled places; a leftover velocity would make the next player look like the second.
  o->word[0].i = o->word[1].i = o->word[2].i = 0;
  w->side &= ~0x2u;
  w->rider[0] = w->rider[1] = {};
  w->state = receiverIdle;
}

constexpr int32_t kSwingMotions[18] = {11, 12, 13, 14, 18, 23, 15, 25, 24, 21, 19, 16, 17, 22, 20, 26, 27, 28};

}  // namespace

// A byte of 18 or more falls back to the first entry, motion 11; byte 5 gives motion 23.
int32_t gmGmkLightRingSwingMotion(uint8_t p8) { return p8 < 18 ? kSwingMotions[p8] : kSwingMotions[0]; }
bool gmGmkLightRingSwingFlips(uint8_t p8) { return p8 >= 11 && p8 <= 14; }

// Plain directions 0 to 3 map to no turn, a quarter turn, a quarter turn the other way and a half
// turn. With side set, the first and last change places. A direction outside 0 to 3 is taken as 0,
// as in receiverTurn.
int16_t gmGmkLightRingReceiverTarget(int32_t direction, bool side) {
  static constexpr int16_t kPlain[4] = {0, 0x4000, -0x4000, -0x8000};
  static constexpr int16_t kSide[4] = {-0x8000, 0x4000, -0x4000, 0};
  const int32_t d = (direction >= 0 && direction < 4) ? direction : 0;
  return side ? kSide[d] : kPlain[d];
}

int32_t gmGmkLightRingHeld() { return gLightRingHeld; }
void gmGmkLightRingReset() { gLightRingHeld = -1; }

GM_OBJ_WORK* gmGmkLightRingCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  // The type directly after kGmGmkLightRingType is the mirrored ring.
  const int32_t mirror = rec && rec->type == kGmGmkLightRingType + 1 ? 1 : 0;
  GM_GMK_LRING* w = gmGmkCreate<GM_GMK_LRING>(rec, x, y, partCreate());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  w->mirror = mirror;
  w->number = rec ? int32_t(rec->param[3]) : 0;
  ringAttach(o, &w->model, kRingModel, true, true);
  setMotion(o, kRingIdleMotion);
  setMat(o, 3);
  if (mirror) {
    solid(&w->so, 96, 64, -56, -64, kRingStageFlag);
    o->angle[1] = 0x8000;
  } else {
    solid(&w->so, 88, 64, -32, -64, kRingStageFlag);
  }
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -16, -32, 16, 0, -500, 500);
  gmGmkTouchBox(&b, 0, 0, gmGmkLightRingAttach);
  // The trigger sits at the top edge of the ring's solid block. The ring keeps handles to its
  // trigger and body, and both get one back, so either side can find out that the other is gone.
  if (GM_OBJ_WORK* t = spawnPart(kGmGmkLightRingTriggerType, o, x, y - 64.0f, mirror)) {
    w->trigger = gmObjHandle(t);
    gmGmkWork<GM_GMK_LRING_PART>(t)->ring = gmObjHandle(o);
  }
  if (GM_OBJ_WORK* bd = spawnPart(kGmGmkLightRingBodyType, o, x, y, mirror)) {
    w->body = gmObjHandle(bd);
    gmGmkWork<GM_GMK_LRING_PART>(bd)->ring = gmObjHandle(o);
  }
  o->main2 = gmGmkRunState<GM_GMK_LRING>;
  w->state = ringState;
  return o;
}

// The state is left unset here: triggerStart fills it in, and the hit handler takes a null state
// as ready.
GM_OBJ_WORK* gmGmkLightRingTriggerCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_LRING_PART* w = gmGmkCreate<GM_GMK_LRING_PART>(rec, x, y, partCreate());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  ringAttach(o, &w->model, kTriggerModel, true, false);
  partMirror(o, extra);
  solid(&w->so, 48, 24, -24, -24, kRingPartStageFlag);
  GM_HIT_BOX& catchBox = w->so.box[0];
  gmHitBoxSet(&catchBox, -24, -24, 24, 0, -500, 500);
  gmGmkTouchBox(&catchBox, 0, 0, gmGmkLightRingTriggerHit);
  gmHitBoxSet(&w->so.box[2], -24, -24, 24, 0, -500, 500);
  gmGmkBoxOff(o, 1);
  gmGmkBoxOff(o, 2);
  o->main2 = gmGmkRunState<GM_GMK_LRING_PART>;
  return o;
}

GM_OBJ_WORK* gmGmkLightRingBodyCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_LRING_PART* w = gmGmkCreate<GM_GMK_LRING_PART>(rec, x, y, partCreate());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  ringAttach(o, &w->model, kBodyModel, true, true);
  partMirror(o, extra);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  o->main2 = gmGmkRunState<GM_GMK_LRING_PART>;
  w->state = bodyState;
  return o;
}

GM_OBJ_WORK* gmGmkLightRingHandleCreate(GM_EVT_REC* rec, float x, float y, int32_t extra) {
  GM_GMK_LRING_PART* w = gmGmkCreate<GM_GMK_LRING_PART>(rec, x, y, partCreate(kGmMoveNoMoveCb | kGmMoveNoMap));
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  o->task->destroy = handleDestroy;
  ringAttach(o, &w->model, kHandleModel, true, false);
  partMirror(o, extra);
  // gmGmkLightRingHoldStep reads this motion as not yet moving and leaves the player's position
  // alone while it plays.
  setMotion(o, kGmGmkLightRingHandleHang, true);
  for (int i = 0; i < 3; ++i) gmGmkBoxOff(o, i);
  const uint8_t p8 = rec ? rec->param[2] : 0;
  w->swing = gmGmkLightRingSwingMotion(p8);
  // Passes the flip choice to the ring, which copies it to sideFlip when the handle is caught.
  o->word[1].i = gmGmkLightRingSwingFlips(p8) ? 1 : 0;
  gmSnmInit(&w->snm, o, 2);
  gmSnmNode(&w->snm, kHandleNode);
  o->main2 = gmGmkRunState<GM_GMK_LRING_PART>;
  w->state = handleIdle;
  return o;
}

GM_OBJ_WORK* gmGmkLightRingPillarCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LRING_PART* w = gmGmkCreate<GM_GMK_LRING_PART>(rec, x, y, partCreate());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  ringAttach(o, &w->model, kPillarModel, false, true);
  setMat(o, 13);
  solid(&w->so, 48, 64, -24, -64, kRingPartStageFlag);
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -80, -32, 80, 32, -500, 500);
  gmGmkTouchBox(&b, 0, 0, pillarSideHit);
  // The receiver's centre is 32 above the pillar's base, halfway up the 64-high block.
  if (GM_OBJ_WORK* r = spawnPart(kGmGmkLightRingReceiverType, o, x, y - 32.0f, 0))
    gmGmkWork<GM_GMK_LRING_RECEIVER>(r)->pillar = gmObjHandle(o);
  o->main2 = gmGmkRunState<GM_GMK_LRING_PART>;
  w->state = pillarState;
  return o;
}

GM_OBJ_WORK* gmGmkLightRingReceiverCreate(GM_EVT_REC* rec, float x, float y, int32_t) {
  GM_GMK_LRING_RECEIVER* w = gmGmkCreate<GM_GMK_LRING_RECEIVER>(rec, x, y, partCreate());
  if (!w) return nullptr;
  GM_OBJ_WORK* o = gmGmkObj(w);
  if (GM_MODEL* m = ringAttach(o, &w->model, kReceiverModel, true, true)) m->texAnimSpeed = 2.0f;
  setMotion(o, 8);
  setMat(o, 7);
  w->direction = rec ? int32_t(rec->param[2]) : 0;
  // The speed byte is capped at 10, so with the base of 4 added in receiverTurn the launch speed
  // is at most 14.
  w->speed = std::fmin(rec ? float(rec->param[0]) : 0.0f, 10.0f);
  w->number = rec ? int32_t(rec->param[3]) : 0;
  GM_HIT_BOX& b = w->so.box[2];
  gmHitBoxSet(&b, -32, -16, 32, 16, -500, 500);
  gmGmkTouchBox(&b, 0, 0, gmGmkLightRingReceiverHit);
  o->main2 = gmGmkRunState<GM_GMK_LRING_RECEIVER>;
  w->state = receiverIdle;
  return o;
}

void gmGmkLightRingTriggerHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_PLY_WORK* p = playerOf(other);
  // Takes a hit only from a homing player and only while the trigger is free. Both players are
  // then sent to the ring and locked, even though only one made the hit.
  if (!o || !p || p->state != kGmGmkLightRingHoming) return;
  GM_GMK_LRING_PART* w = gmGmkWork<GM_GMK_LRING_PART>(o);
  GM_OBJ_WORK* ring = gmObjGet(w->ring);
  if (!ring || w->state) return;
  GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  for (GM_PLY_WORK* q : {p, partner}) {
    if (!q) continue;
    gmGmkPly().lightRingApproach(q, ring);
    q->status |= kRingPlayerLocked;
  }
  triggerStart(w);
}

void gmGmkLightRingAttach(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_PLY_WORK* p = playerOf(other);
  // Besides the approach state, the player's holder must be this very ring, so passing through
  // another ring on the way does not catch.
  if (!o || !p || p->state != kGmGmkLightRingApproach || gmObjGet(p->holder) != o) return;
  GM_GMK_LRING* w = gmGmkWork<GM_GMK_LRING>(o);
  // Kind 0 takes place 0 and any other kind place 1. The place picks the hold delay, the handle
  // slot and the trigger bit.
  const int32_t pos = p->kind == 0 ? 0 : 1;
  const GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  const bool alone = !partner || (partner->status & kGmPlyStCarried) || !approachingOrHolding(partner);
  // With two players on the way, only the one in place 0 signals the body, so its animation is not
  // restarted by the second catch.
  if (GM_OBJ_WORK* body = gmObjGet(w->body); body && (pos == 0 || !partner || !approachingOrHolding(partner)))
    body->word[0].u |= 0x1;
  o->dispFlags &= ~0x10u;
  GM_OBJ_WORK* h = spawnPart(kGmGmkLightRingHandleType, o, o->pos.x, o->pos.y - 32.0f, w->mirror);
  if (!h) return;
  GM_GMK_LRING_PART* hw = gmGmkWork<GM_GMK_LRING_PART>(h);
  hw->ring = gmObjHandle(o);
  hw->position = pos;
  hw->delay = kGmGmkLightRingHoldDelay[pos];
  w->handle[pos] = gmObjHandle(h);
  w->sideFlip = h->word[1].i;
  gmGmkPly().lightRingHold(p, h);
  h->flags |= kRingHandleKeep;
  gLightRingHeld = w->number;
  if (GM_OBJ_WORK* trig = gmObjGet(w->trigger)) {
    trig->word[0].u |= 1u << pos;
    // A lone player also fills the other place, otherwise the trigger would wait for the value 3
    // without end.
    if (alone) trig->word[0].u |= 1u << (1 - pos);
  }
  // Asked for from the resting material only, so a second catch does not restart the sequence.
  if (matOf(o) == 3) o->word[0].u |= kGmGmkLightRingMatRestart;
}

void gmGmkLightRingReceiverHit(GM_HIT_BOX* own, GM_HIT_BOX* other) {
  GM_OBJ_WORK* o = own ? own->owner : nullptr;
  GM_PLY_WORK* p = playerOf(other);
  if (!o || !p || p->state != kGmGmkLightRingHolding) return;
  GM_GMK_LRING_RECEIVER* w = gmGmkWork<GM_GMK_LRING_RECEIVER>(o);
  if (w->state != receiverIdle) return;
  const int32_t pos = p->kind == 0 ? 0 : 1;
  // The player is handed over on arrival, before the partner is considered; the turn starts later,
  // when both place bits are set.
  gmGmkPly().lightRingTakeOver(p, o);
  const bool first = (o->word[1].u & 0x3) == 0;
  o->word[1].u |= 1u << pos;
  w->rider[pos] = gmObjHandle(&p->obj);
  if (first) {
    setMotion(o, 9);
    receiverPillarFlag(w, 0x1);
  } else {
    setMat(o, 9);
  }
  // A lone player (no partner, or one that holds nothing) takes both places.
  const GM_PLY_WORK* partner = gmPlyOtherPlayer(p);
  if (!partner || !approachingOrHolding(partner)) o->word[1].u |= 0x3;
  if ((o->word[1].u & 0x3) != 0x3) return;
  w->turnStart = w->turn;
  w->turnTarget = gmGmkLightRingReceiverTarget(w->direction, (w->side & 0x1) != 0);
  gLightRingHeld = -1;
  w->state = receiverTurn;
}

// Moves the player with the handle for one frame. Returns 1 while the hold goes on, and 0 when the
// handle is gone, is of another type, or has ended its swing.
int32_t gmGmkLightRingHoldStep(GM_PLY_WORK* p) {
  if (!p) return 0;
  GM_OBJ_WORK* h = gmObjGet(p->holder);
  if (!h || gmGmkType(h) != kGmGmkLightRingHandleType) return 0;
  GM_GMK_LRING_PART* w = gmGmkWork<GM_GMK_LRING_PART>(h);
  if (motionOf(h) == kGmGmkLightRingHandleHang && !handleSwinging(w)) return 1;
  if (handleSwinging(w) && motionEnded(h)) return 0;
  GM_OBJ_WORK& o = p->obj;
  o.dispFlags |= kRingPlayerCarried;
  const KY_MATRIX* node = gmSnmNode(&w->snm, kHandleNode);
  const GM_VEC3 old = o.pos;
  // A node the model has not posed yet (or lacks) reads as a zero matrix:
  // the player then hangs at the handle's own place.
  if (node && h->model && node->m[15] != 0.0f) {
    // The node's y has the opposite sign to the stage's y. The translation is cleared from the
    // copy below, so the pose matrix carries rotation alone.
    o.pos = GM_VEC3{node->m[12], -node->m[13], node->m[14]};
    KY_MATRIX rot = *node;
    rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
    for (int c = 0; c < 3; ++c) {
      // Dividing by the length takes the node's scale out: (0, 2, 0) becomes (0, 1, 0). An axis of
      // zero length is left as it is, which avoids a division by zero.
      const float len = std::sqrt(rot.m[c * 4] * rot.m[c * 4] + rot.m[c * 4 + 1] * rot.m[c * 4 + 1] +
                                  rot.m[c * 4 + 2] * rot.m[c * 4 + 2]);
      if (len > 0.0f)
        for (int r = 0; r < 3; ++r) rot.m[c * 4 + r] /= len;
    }
    std::memcpy(&p->poseMatrix, &rot, sizeof rot);
  } else {
    o.pos = h->pos;
  }
  // The position was set directly, so the previous position and the displacement are filled in to
  // match: from x 100 to x 108 the displacement is 8.
  o.prevPos = old;
  o.moveDisp = GM_VEC3{o.pos.x - old.x, o.pos.y - old.y, o.pos.z - old.z};
  p->action |= kRingPlayerPose;
  if (p->kind != 0) {
    const GM_PLY_WORK* lead = gmPlyOfSlot(0);
    // While the player in slot 0 is held or carried, the other one returns here, so sparks and
    // trail come from one handle rather than two.
    if (lead && (lead->state == kGmGmkLightRingHolding || lead->state == kGmGmkLightRingCarried)) return 1;
  }
  // Near the end of the motion a spark appears on every fifth call: the timer is set to 4 and
  // takes four calls to reach 0 again.
  if (w->sparkTimer == 0 && motionNear(h, 11.0f)) {
    if (GM_EFF_WORK* e = gmEffSpawnZone(7, nullptr, kRingZoneRow)) e->obj.pos = GM_VEC3{o.pos.x, o.pos.y + 64.0f, o.pos.z};
    w->sparkTimer = 4;
  } else if (w->sparkTimer > 0) {
    --w->sparkTimer;
  }
  // The flag is kept in the handle, so the trail effect is spawned once per handle however many
  // frames the swing lasts.
  if (!w->trail) {
    w->trail = true;
    gmEffSpawnZone(8, h, kRingZoneRow);
  }
  return 1;
}
