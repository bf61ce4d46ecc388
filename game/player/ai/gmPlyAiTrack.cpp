// Following in the two main situations: the leader stands still (walk to a
// spot 24 to 28 units behind it, turn its way, maybe hop), and the leader
// moves (replay its recorded track at least 10 records behind, steering
// toward each record in turn, copying its direction and jump inputs, and
// dropping each record once it is passed).
#include <algorithm>
#include <cmath>

#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjMath.h"
#include "game/player/ai/gmPlyAiStates.h"
#include "shell/gmMathUtil.h"

namespace gm::ai_player {
namespace {

// A record with one of these flags matters even at zero velocity: AiWait leaves for AiTrack on it,
// and the replay passes it on to AiReplayDash.
constexpr uint32_t kTrackDashFlags = kGmAiRecDashCharge | kGmAiRecDashHold | kGmAiRecLookUp | kGmAiRecCrouch;
// AiReplay compares this with EffectiveCount(), AiReplayDash with the raw ringCount.
constexpr uint32_t kTrackReplayDelay = 10;
constexpr uint16_t kTrackSideBits = kGmAiLeft | kGmAiRight;

// Both tests are for exact zeros. On the ground a zero groundSpeed is enough, whatever vel says;
// in the air both velocity components must be 0.
bool trackAtRest(const GM_PLY_AI_RECORD& r) {
  return (r.vel.x == 0.0f && r.vel.y == 0.0f) || ((r.flags & kGmAiRecGround) && r.groundSpeed == 0.0f);
}

// True for an empty ring too, so callers ask only while there is an oldest record.
bool trackAllAtRest(const CAiPlayer* ai) {
  for (uint32_t k = 0; k < ai->ringCount; ++k) {
    if (!trackAtRest(*ai->Record(k))) return false;
  }
  return true;
}

// A dash, look-up or crouch record of a standing leader. Taking one ends the positional replay and
// starts AiReplayDash.
bool trackDashAtRest(const GM_PLY_AI_RECORD& r) { return trackAtRest(r) && (r.flags & kTrackDashFlags); }

// The record's velocity in its own frame (replayed gravity plus tilt), x.
float trackRecordForward(const GM_PLY_AI_RECORD& r) {
  float x = r.vel.x, y = r.vel.y;
  gmPlyAiUnrotate(&x, &y, static_cast<uint16_t>(gmPlyAiRecordGravity(r) + r.tiltZ));
  return x;
}

float trackDot(float ax, float ay, float bx, float by) { return ax * bx + ay * by; }

// The record's stored position relative to the partner, turned by minus the
// mean of the record's replayed gravity and the partner's.
float trackGravityDx(const GM_PLY_AI_RECORD& r, const GM_PLY_WORK* p, uint16_t* mean) {
  return gmPlyAiGravityDx(p, r.pos, gmPlyAiRecordGravity(r), mean);
}

// Leaving a guide: an airborne oldest record is taken, with A kept while the
// partner holds it; then the replay goes on.
void trackLeaveGuide(CAiPlayer* ai, GM_PLY_RAW_INPUT* out) {
  // Only one air record is taken here. A is kept rather than pressed anew, so a partner that does
  // not hold it starts no jump by leaving.
  const GM_PLY_AI_RECORD* r = ai->Oldest();
  if (r && (r->flags & kGmAiRecAir)) {
    ai->TakeOldest();
    if (ai->owner->held & kGmAiA) out->buttons |= kGmAiA;
  }
  ai->pad = *out;
}

// The record's side-to-side input: left and right of both words and stick x.
void trackCopySides(GM_PLY_RAW_INPUT* out, const GM_PLY_AI_RECORD& r) {
  // Only left and right are replaced: an A already put into out survives the copy.
  out->buttons = static_cast<uint16_t>((out->buttons & ~kTrackSideBits) | (r.buttons & kTrackSideBits));
  out->dirBits = static_cast<uint16_t>((out->dirBits & ~kTrackSideBits) | (r.dirBits & kTrackSideBits));
  out->stickX = r.stickX;
}

// The partner's foot probe below one edge of its map box: a drop when the
// floor is 16 or more away.
bool trackDropAt(const GM_PLY_WORK* p, int16_t edgeX) {
  // The foot point is rotated by moveAngle and the probe direction comes from the same angle, so
  // the test also holds under turned gravity.
  float x = edgeX, y = p->obj.mapBox[3];
  gmRotate2D(&x, &y, p->obj.moveAngle);
  GM_MAP_PROBE probe{p->obj.pos.x + x, p->obj.pos.y + y, nullptr, nullptr, static_cast<uint16_t>(p->obj.flags & 1),
                     gmPlyAiProbeDirection(p->obj.moveAngle, 2)};
  return gmMapProbeDir(&probe) >= 16.0f;
}

// Acts only while it is the top of the stack: each time a child pops, the position is judged again
// and the next child chosen, a walk before a hop. A leader record that shows motion or a dash
// replaces the whole branch with AiTrack.
class CAiWait final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    // The overrides belong to one stay: AiWaitWalk sets them when a wall or a drop stops it, and
    // old ones would let a wrong spot pass as in position.
    Ai(owner)->nearA = Ai(owner)->nearB = 0;
    Ai(owner)->counter = 3;
  }
  void Leave(void* owner) override {
    Ai(owner)->counter = 0;
    Ai(owner)->nearA = Ai(owner)->nearB = 0;
  }
  void Update(void* owner, int depth) override {
    if (!IsCurrent(owner, depth)) return;
    CAiPlayer* ai = Ai(owner);
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l || l->state == 23) return;
    if (!gmPlyAiInPosition(ai, ai->nearA, ai->nearB)) {
      Push(owner, AiWaitWalk());
    } else if (gmPlyAiLeaderFloorAhead(l) && gmPlyAiGroundedOrWaterRun(ai->owner) && ai->counter > 0) {
      // Only Enter refills the counter, so a stay has at most three hops.
      --ai->counter;
      Push(owner, AiHop());
    }
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    const auto* m = static_cast<const GM_MESSAGE*>(event);
    if (m->code != kGmMsgLeader || !m->data) return false;
    const auto* r = static_cast<const GM_PLY_AI_RECORD*>(m->data);
    // A record of a resting leader is left unhandled. The one that ends the wait is just a trigger
    // and is not put into the ring here.
    if (!(r->flags & kTrackDashFlags) && r->vel.x == 0.0f && r->vel.y == 0.0f) return false;
    Replace(owner, AiTrack(), depth);
    return true;
  }
};

// Walks into a band behind the leader, measured along the ground. It pops when the partner is in
// position, and goes on to AiWaitTurn when the partner has stopped inside the band but still does
// not pass that test.
class CAiWaitWalk final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l) return;
    // Both positions are turned by the same mean angle, so their x values can be compared along
    // the ground even on a slope.
    const uint16_t mean = gmAngleLerp(gmPlyAiAngle(p), gmPlyAiAngle(l), 0.5f);
    float lx = l->obj.pos.x, ly = l->obj.pos.y, px = p->obj.pos.x, py = p->obj.pos.y;
    gmPlyAiUnrotate(&lx, &ly, mean);
    gmPlyAiUnrotate(&px, &py, mean);
    const float vp = gmPlyAiForward(p);
    const float nearD = gmPlyAiNearDistance, farD = gmPlyAiNearDistance + gmPlyAiNearSlack;
    // With distance 24 and slack 4, a leader at 100 facing right gives the band 72 to 76, and one
    // facing left gives 124 to 128.
    float low = gmPlyFacingLeft(l) ? lx + nearD : lx - farD;
    float high = gmPlyFacingLeft(l) ? lx + farD : lx - nearD;
    bool dropL = false, dropR = false;
    // Drops are probed only off objects and at exact quarter turns: 0x4000 & 0x3FFF is 0, while
    // any slope between leaves both results false.
    if (!gmObjGet(p->obj.rideOn) && (gmPlyAiAngle(p) & 0x3FFF) == 0) {
      dropL = trackDropAt(p, p->obj.mapBox[0]);
      dropR = trackDropAt(p, p->obj.mapBox[2]);
    }
    const bool wall = (p->obj.moveFlags & 0x4) != 0;
    // Blocked on the way to the band, the partner accepts where it is: the band becomes its own x
    // plus or minus 2, so it stops pressing and can arrive. nearA outlives this state and waives
    // the minimum distance in AiWait.
    if ((px < low && wall && !gmPlyFacingLeft(p)) || (px > high && wall && gmPlyFacingLeft(p))) {
      ai->nearA = 1;
      low = px - 2.0f;
      high = px + 2.0f;
    } else if ((px < low && dropR) || (px > high && dropL)) {
      ai->nearB = 1;
      low = px - 2.0f;
      high = px + 2.0f;
    }
    GM_PLY_RAW_INPUT out{};
    bool arrived = false;
    if (px < low) {
      // The allowed speed falls with the distance left: 2.5 from 16 units on, 1.75 at 8, near 1 at
      // the edge. At or above it nothing is pressed and the partner slows by itself.
      const float limit = 1.0f + 1.5f * std::clamp((low - px) / 16.0f, 0.0f, 1.0f);
      if (vp < limit) out.buttons = kGmAiRight;
    } else if (px > high) {
      const float limit = 1.0f + 1.5f * std::clamp((px - high) / 16.0f, 0.0f, 1.0f);
      if (vp > -limit) out.buttons = kGmAiLeft;
    } else {
      // Inside the band nothing is pressed until the partner has come to a full stop on the
      // ground.
      arrived = p->obj.groundSpeed == 0.0f && gmPlyAiGroundedOrWaterRun(p);
    }
    // Tested without the overrides, and before the arrival, so a partner that is properly placed
    // skips the turn.
    if (gmPlyAiInPosition(ai, false, false)) {
      out.buttons = p->raw.buttons;
      ai->pad = out;
      Pop(owner, depth);
      return;
    }
    if (arrived) {
      out.buttons = p->raw.buttons;
      ai->pad = out;
      ChangeTo(owner, AiWaitTurn());
      return;
    }
    ai->pad = out;
  }
};

// Turns the partner toward the leader by a press against its present facing. If it already faces
// the leader and is still out of position, the distance is wrong and it walks again.
class CAiWaitTurn final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l) return;
    float dx = 0.0f;
    gmPlyAiLocalDelta(p, l, &dx, nullptr);
    // Balancing at a drop it stopped short of, the partner is left facing
    // as it is.
    const bool balancing = ai->nearB && p->state >= 13 && p->state <= 15;
    const bool left = gmPlyFacingLeft(p);
    GM_PLY_RAW_INPUT out{};
    bool walkAgain = false;
    // No press and no new walk during state 2 or while balancing; the position test below still
    // runs.
    if (!balancing && p->state != 2) {
      if (!left && dx < 0.0f) out.buttons = kGmAiLeft;
      else if (left && dx > 0.0f) out.buttons = kGmAiRight;
      else if ((!left && dx > 0.0f) || (left && dx < 0.0f)) walkAgain = true;
    }
    // The minimum distance is waived here, and this test comes before walkAgain, so a partner
    // standing too close does not walk off again from here.
    if (gmPlyAiInPosition(ai, true, balancing)) {
      out.buttons = p->raw.buttons;
      ai->pad = out;
      Pop(owner, depth);
      return;
    }
    ai->pad = out;
    if (walkAgain) ChangeTo(owner, AiWaitWalk());
  }
};

// Presses A once for a hop, then leaves the landing to AiHopLand.
class CAiHop final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    // A jump button still held is waited out, so that the A below is a new press.
    if (!gmPlyAiGroundedOrWaterRun(p) || (p->held & kGmAiJumps) || !gmPlyAiStill(p)) return;
    ai->pad = GM_PLY_RAW_INPUT{};
    ai->pad.buttons = kGmAiA;
    ChangeTo(owner, AiHopLand());
  }
};

// Must not step on entry: in the frame of the press the partner still stands on the ground, and
// the state would pop at once.
class CAiHopLand final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    if (gmPlyAiGroundedOrWaterRun(Ai(owner)->owner)) Pop(owner, depth);
  }
};

// Owns the ring while its children replay it: leader messages fill it, and both Enter and Leave
// clear it, so no record survives into another situation.
class CAiTrack final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    Ai(owner)->ClearRing();
    // Coming from AiWait, the leader's start is first confirmed by AiTrackStart; from elsewhere
    // the replay begins directly.
    Push(owner, Stack(owner)->previous == AiWait() ? AiTrackStart() : AiReplay());
  }
  void Leave(void* owner) override { Ai(owner)->ClearRing(); }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    const auto* m = static_cast<const GM_MESSAGE*>(event);
    if (m->code != kGmMsgLeader || !m->data) return false;
    CAiPlayer* ai = Ai(owner);
    // A full ring means the partner has fallen too far behind. The record is not stored, and
    // AiChooser decides anew.
    if (ai->ringCount < kGmAiRingSize) ai->PushRecord(*static_cast<const GM_PLY_AI_RECORD*>(m->data));
    else Replace(owner, AiChooser(), depth);
    return true;
  }
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    // Being the top means the last child has popped: the track is finished or was a false start.
    if (IsCurrent(owner, depth)) {
      Replace(owner, AiWait(), depth);
      return;
    }
    PushGuides(owner, depth, AiReplayGuideA(), AiReplayGuideB(), AiReplayGuideC());
    const GM_PLY_AI_RECORD* r = ai->Oldest();
    // Either side can cause it: the oldest record or the partner's own slope stall.
    if ((r && (r->flags & kGmAiRecSlopeStall)) || gmPlyAiIsSlopeStall(ai->owner)) Replace(owner, AiSlope(), depth);
  }
};

// Holds the replay back briefly to see whether the leader really sets off or only twitched.
class CAiTrackStart final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    ai->moved = 0;
    // A hold already running keeps its remaining frames.
    if (!ai->holdActive) {
      ai->holdActive = 1;
      ai->holdFrames = 2;
    }
  }
  void Leave(void* owner) override {
    CAiPlayer* ai = Ai(owner);
    ai->moved = 0;
    ai->holdActive = 0;
    ai->holdFrames = 0;
  }
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    const GM_PLY_WORK* l = gmPlyAiLeader();
    // Latched: one frame of movement counts even if the leader stops again before the hold ends.
    if (l && gmPlyAiLeaderMoved(l, ai->owner)) ai->moved = 1;
    // The ringCount test also guarantees that Oldest() below is not null.
    if ((ai->holdActive && ai->holdFrames != 0) || ai->ringCount == 0) return;
    // A dash record goes first, since the leader charges without moving. With neither, the pop
    // leaves AiTrack on top, which returns to AiWait.
    if (ai->Oldest()->flags & kTrackDashFlags) ChangeTo(owner, AiReplayDash());
    else if (ai->moved) ChangeTo(owner, AiReplay());
    else Pop(owner, depth);
  }
};

// Each frame first drops the ground records already passed, then builds the pad from the oldest
// one left. A change of state is only noted on the way and made at the end, once the pad is
// complete.
class CAiReplay final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_VEC3& pos = p->obj.pos;
    GM_VEC3 v = gmPlyAiVelocity(p);
    if (v.x == 0.0f && v.y == 0.0f) {
      // A still partner counts as creeping forward, so the passed tests
      // still have a direction.
      float s = 0.0f, c = 0.0f;
      qxSinCosAngle(gmPlyAiAngle(p), &s, &c);
      const float sign = gmPlyFacingLeft(p) ? -0.0001f : 0.0001f;
      v = GM_VEC3{c * sign, s * sign, 0.0f};
    }
    bool backToWait = false, dash = false, spin = false;
    while (const GM_PLY_AI_RECORD* r = ai->Oldest()) {
      const bool allAtRest = trackAllAtRest(ai);
      const bool dashAtRest = trackDashAtRest(*r);
      const GM_VEC3 at = gmPlyAiRecordPos(*r);
      const float dx = at.x - pos.x, dy = at.y - pos.y;
      const float rvx = trackRecordForward(*r);
      // Air records are not judged by position; the block after the loop takes them, one per
      // frame.
      if (r->flags & kGmAiRecAir) break;
      // With an effective count of 10 a record may go, with 9 the loop stops. State 106 is exempt
      // from the delay.
      if (ai->EffectiveCount() < kTrackReplayDelay && p->state != 106) break;
      // A record 64 or more away is kept, so that the direction tests cannot drop it before the
      // partner has come near.
      if (!gmPlyAiNoLeftStage() && std::hypot(dx, dy) >= 64.0f) break;
      if (r->flags & kGmAiRecRoll) spin = true;
      bool passed;
      if (std::fabs(rvx) >= 0.5f) {
        if (trackDot(r->vel.x, r->vel.y, v.x, v.y) > 0.0f || std::hypot(v.x, v.y) < 8.0f) {
          // Passed means the record no longer lies ahead in its own direction: for velocity (4,
          // 0), dx = 3 gives 12 and it stays, dx = -1 gives -4 and it goes.
          passed = trackDot(r->vel.x, r->vel.y, dx, dy) <= 0.0f;
        } else {
          // Moving fast against the record's direction, the partner is judged by the next record;
          // without one, nothing is dropped.
          const GM_PLY_AI_RECORD* r2 = ai->Record(1);
          passed = r2 && trackDot(r2->vel.x, r2->vel.y, dx, dy) <= 0.0f;
        }
      } else {
        // A slow record has no reliable direction, so nearness or the partner's own motion
        // decides.
        passed = std::hypot(dx, dy) < 16.0f || trackDot(v.x, v.y, dx, dy) <= 0.0f;
      }
      // Once the whole ring is at rest, a proper place behind the leader is enough, even if the
      // record itself was not reached.
      const bool take = allAtRest ? (gmPlyAiInPosition(ai, false, false) || passed) : passed;
      if (!take) break;
      ai->TakeOldest();
      if (allAtRest) {
        backToWait = true;
        break;
      }
      if (dashAtRest) {
        dash = true;
        break;
      }
    }
    GM_PLY_RAW_INPUT out{};
    bool jumpNeeded = false;
    if (const GM_PLY_AI_RECORD* r = ai->Oldest(); r && (r->flags & kGmAiRecAir)) {
      bool waitLanding = false;
      if (!(r->flags & kGmAiRecAirAttack) && (r->buttons & kGmAiJumps)) {
        // If the last record was in the air too, the jump is under way and A is only kept.
        // Otherwise this is a new jump, and a partner still in the air must land before it can
        // press A.
        if (ai->haveLast && (ai->last.flags & kGmAiRecAir)) {
          if (p->held & kGmAiJumps) out.buttons |= kGmAiA;
        } else if (gmPlyAiAirFree(p)) {
          waitLanding = true;
        } else {
          out.buttons |= kGmAiA;
        }
      }
      uint16_t mean = 0;
      const float dx2 = trackGravityDx(*r, p, &mean);
      // Within 8 units the leader's own steering is copied; farther off the partner steers back
      // toward the record.
      if (std::fabs(dx2) < 8.0f) trackCopySides(&out, *r);
      else out.buttons |= gmPlyAiToward(dx2);
      // While waiting to land, the record stays in the ring so that its jump is not lost.
      if (!waitLanding) {
        const bool allAtRest = trackAllAtRest(ai);
        const bool dashAtRest = trackDashAtRest(*r);
        ai->TakeOldest();
        if (allAtRest) backToWait = true;
        else if (dashAtRest) dash = true;
      }
    } else if (r) {
      const GM_VEC3 at = gmPlyAiRecordPos(*r);
      float dx = at.x - pos.x, dy = at.y - pos.y;
      const float dist = std::hypot(dx, dy);
      gmPlyAiUnrotate(&dx, &dy,
                      gmAngleLerp(static_cast<uint16_t>(gmPlyAiRecordGravity(*r) + r->tiltZ), gmPlyAiAngle(p), 0.5f));
      const float rvx = trackRecordForward(*r);
      const float pv = gmPlyAiForward(p);
      if (dist >= 8.0f) {
        out.buttons |= gmPlyAiToward(dx);
        // Nearly in line with the record but not at it: one more than 8 above calls for a jump
        // from the ground, otherwise the sides are released to stop swaying.
        if (std::fabs(dx) < 8.0f) {
          if (dy < -8.0f && gmPlyAiGrounded(p) && !gmPlyAiNoLeftStage()) jumpNeeded = true;
          else out.buttons &= static_cast<uint16_t>(~kTrackSideBits);
        }
      } else if (std::fabs(pv) < 0.5f) {
        out.buttons |= gmPlyAiToward(rvx);
      } else if (rvx > 0.0f && pv > 0.0f && pv < rvx) {
        out.buttons |= kGmAiRight;
      } else if (rvx < 0.0f && pv > rvx && pv < 0.0f) {
        out.buttons |= kGmAiLeft;
      } else {
        trackCopySides(&out, *r);
        if (spin) {
          out.buttons |= kGmAiDown;
          out.dirBits |= kGmAiDown;
        }
      }
      if (gmPlyAiStuck(p) || p->state == 155) jumpNeeded = true;
    }
    // Stored before any change of state, because AiReplayJump adds A to this pad on entry.
    ai->pad = out;
    if (backToWait) {
      ai->pad = GM_PLY_RAW_INPUT{};
      Pop(owner, depth);
    } else if (dash) {
      ChangeTo(owner, AiReplayDash());
    } else if (jumpNeeded) {
      ChangeTo(owner, AiReplayJump());
    }
  }
};

// A leap the leader did not record, to reach a higher record or get past an obstacle. No record is
// taken until AiReplay resumes after the apex.
class CAiReplayJump final : public CAiState {
 public:
  void Enter(void* owner, int) override { Ai(owner)->pad.buttons |= kGmAiA; }
  void Update(void* owner, int) override {
    GM_PLY_WORK* p = Ai(owner)->owner;
    const GM_PLY_AI_RECORD* r = Ai(owner)->Oldest();
    uint16_t mean = p->obj.moveAngle;
    const float dx = r ? trackGravityDx(*r, p, &mean) : 0.0f;
    if (LeapStep(owner, r != nullptr, dx, mean)) ChangeTo(owner, AiReplay());
  }
};

// Replays look-up, crouch and dash by the partner's own state instead of by position: a record is
// taken only when the partner is ready for it.
class CAiReplayDash final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    // Also ensures that there is an oldest record to read.
    if (ai->ringCount < kTrackReplayDelay) return;
    const GM_PLY_AI_RECORD r = *ai->Oldest();
    const int32_t s = p->state;
    GM_PLY_RAW_INPUT out{};
    if (r.flags & (kGmAiRecLookUp | kGmAiRecCrouch)) {
      // Until the partner is still or in states 3 to 8, the pad stays empty and the record waits.
      if ((s >= 3 && s <= 8) || gmPlyAiStill(p)) {
        out.buttons = r.buttons & (kGmAiUp | kGmAiDown);
        out.dirBits = r.dirBits & (kGmAiUp | kGmAiDown);
        out.stickY = r.stickY;
        ai->TakeOldest();
      }
    } else if (!(r.flags & kTrackDashFlags)) {
      ai->pad = out;
      ChangeTo(owner, AiReplay());
      return;
    } else {
      // The partner must face the record's way before it charges; during state 2 nothing is
      // pressed.
      const bool recLeft = (r.flags & kGmAiRecLeft) != 0, left = gmPlyFacingLeft(p);
      if (recLeft && !left) {
        if (s != 2) out.buttons = kGmAiLeft;
      } else if (!recLeft && left) {
        if (s != 2) out.buttons = kGmAiRight;
      } else {
        if (gmPlyAiStill(p)) out.buttons |= kGmAiDown;
        // State 7 takes the first A of the charge. In 11 and 12 the recorded jump buttons follow,
        // one record per frame.
        if (s == 7) {
          out.buttons |= kGmAiA;
          ai->TakeOldest();
        } else if (s == 11 || s == 12) {
          out.buttons |= r.buttons & kGmAiJumps;
          ai->TakeOldest();
        }
      }
    }
    ai->pad = out;
  }
};

// Follows the track while an object steers the partner (states 148 to 150), comparing positions by
// x only.
class CAiReplayGuideA final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_VEC3 v = gmPlyAiVelocity(p);
    bool jump = false, leave = false;
    const bool inGuide = gmPlyAiGuideAState(p->state);
    if (inGuide) {
      while (const GM_PLY_AI_RECORD* r = ai->Oldest()) {
        // The air record is left in the ring: A is pressed now, and trackLeaveGuide takes the
        // record once the partner is out.
        if (r->flags & kGmAiRecAir) {
          jump = true;
          break;
        }
        // Stops at a record moving the other way or still ahead: with v.x = 3, one 5 ahead gives
        // 15 and stays, one 5 behind gives -15 and is passed.
        if (r->vel.x * v.x < 0.0f || (r->pos.x - p->obj.pos.x) * v.x > 0.0f) break;
        if (!(r->flags & kGmAiRecGuideA)) {
          leave = true;
          break;
        }
        ai->TakeOldest();
      }
    }
    GM_PLY_RAW_INPUT out{};
    if (!inGuide || leave) {
      trackLeaveGuide(ai, &out);
      ChangeTo(owner, AiReplay());
      return;
    }
    if (jump) out.buttons |= kGmAiA;
    if (const GM_PLY_AI_RECORD* r = ai->Oldest()) {
      out.buttons |= r->buttons & 0xF;
      out.dirBits = r->dirBits & 0xF;
      out.stickX = r->stickX;
      out.stickY = r->stickY;
    }
    ai->pad = out;
  }
};

// In state 158 one guide record is used up per frame. Any other record stays and its directions
// are repeated, with A added if it is an air record.
class CAiReplayGuideB final : public CAiState {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_AI_RECORD* r = ai->Oldest();
    GM_PLY_RAW_INPUT out{};
    if (p->state == 158) {
      if (r) {
        out.buttons = static_cast<uint16_t>((r->buttons & 0xF) | ((r->flags & kGmAiRecAir) ? kGmAiA : 0));
        out.dirBits = r->dirBits & 0xF;
        out.stickX = r->stickX;
        out.stickY = r->stickY;
        if (r->flags & kGmAiRecGuideB) ai->TakeOldest();
      }
      ai->pad = out;
      return;
    }
    trackLeaveGuide(ai, &out);
    ChangeTo(owner, AiReplay());
  }
};

// Records made meanwhile are thrown away each frame, so AiReplay starts from fresh ones after the
// special state.
class CAiReplayGuideC final : public CAiState {
 public:
  void Update(void* owner, int) override {
    Ai(owner)->ClearRing();
    if (!gmPlyAiSpecialState(Ai(owner)->owner->state)) ChangeTo(owner, AiReplay());
  }
};

}  // namespace

GM_PLY_AI_SINGLETON(AiWait)
GM_PLY_AI_SINGLETON(AiWaitWalk)
GM_PLY_AI_SINGLETON(AiWaitTurn)
GM_PLY_AI_SINGLETON(AiHop)
GM_PLY_AI_SINGLETON(AiHopLand)
GM_PLY_AI_SINGLETON(AiTrack)
GM_PLY_AI_SINGLETON(AiTrackStart)
GM_PLY_AI_SINGLETON(AiReplay)
GM_PLY_AI_SINGLETON(AiReplayJump)
GM_PLY_AI_SINGLETON(AiReplayDash)
GM_PLY_AI_SINGLETON(AiReplayGuideA)
GM_PLY_AI_SINGLETON(AiReplayGuideB)
GM_PLY_AI_SINGLETON(AiReplayGuideC)

}  // namespace gm::ai_player
