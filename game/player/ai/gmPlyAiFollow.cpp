// The top of the controller's state tree and the states that keep the
// partner near the leader where the track replay does not: approaching
// directly, leaping and climbing to the leader, the guides through states
// objects steer, and the recovery from a stall on a steep slope.
#include <cmath>
#include <cstring>

#include "game/player/ai/gmPlyAiStates.h"
#include "shell/gmMathUtil.h"

namespace gm::ai_player {
namespace {

// Starts from an empty record, so only the buttons of the last raw input carry over; every other
// field of the returned pad is zero.
GM_PLY_RAW_INPUT followKeep(const GM_PLY_WORK* p) {
  GM_PLY_RAW_INPUT out{};
  out.buttons = p->raw.buttons;
  return out;
}

// The leader relative to the partner, turned by minus the mean gravity.
float followGravityDx(const GM_PLY_WORK* p, const GM_PLY_WORK* l, uint16_t* mean) {
  return gmPlyAiGravityDx(p, l->obj.pos, l->obj.moveAngle, mean);
}

// The follow states' step: the leader along the mean gravity (false without
// a leader, when the state waits with its pad as it was).
bool followLeaderDx(const GM_PLY_WORK* p, float* dx, uint16_t* mean) {
  const GM_PLY_WORK* l = gmPlyAiLeader();
  if (!l) return false;
  *mean = 0;
  *dx = followGravityDx(p, l, mean);
  return true;
}

// The bottom state. Each of the three commands drops whatever runs above it with PopChildren
// before pushing one replacement, so a new command can cut short a walk, a hold or the following
// at any point. When a child ends by itself, Update finds the root current and starts AiActive
// again.
class CAiRoot final : public CAiState {
 public:
  void Enter(void* owner, int) override { Push(owner, AiActive()); }
  void Update(void* owner, int depth) override {
    if (IsCurrent(owner, depth)) Push(owner, AiActive());
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    const auto* m = static_cast<const GM_MESSAGE*>(event);
    CAiPlayer* ai = Ai(owner);
    switch (m->code) {
      case kGmMsgMoveTo:
        PopChildren(owner, depth);
        // A null payload leaves the earlier target and facing flag in place, and the walk still
        // starts.
        if (m->data) {
          std::memcpy(ai->target, m->data, sizeof(ai->target));
          // The facing flag is the payload byte at offset 12; AiMoveFace takes nonzero as facing
          // left.
          ai->targetFlag = static_cast<const uint8_t*>(m->data)[12];
        }
        Push(owner, AiMoveTo());
        return true;
      case kGmMsgHold:
        PopChildren(owner, depth);
        Push(owner, AiIdle());
        return true;
      case kGmMsgResume:
        PopChildren(owner, depth);
        Push(owner, AiActive());
        return true;
      default:
        return false;
    }
  }
};

// Outside control is taken here, at this state's own depth, so it ends the steering whichever
// child happens to be running.
class CAiActive final : public CAiState {
 public:
  void Enter(void* owner, int) override { Push(owner, AiChooser()); }
  void Update(void* owner, int depth) override {
    if (IsCurrent(owner, depth)) Push(owner, AiChooser());
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgOutsideControl) return false;
    Replace(owner, AiSuspended(), depth);
    return true;
  }
};

// Has no Update and so writes no pad. Message 3 starts a fresh AiActive, which chooses again from
// the start instead of resuming the state that was interrupted.
class CAiSuspended final : public CAiState {
 public:
  bool HandleEvent(void* owner, const void* event, int) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgSteerAgain) return false;
    ChangeTo(owner, AiActive());
    return true;
  }
};

// Only a controller that follows slot 0 steers.
class CAiChooser final : public CAiState {
 public:
  void Enter(void* owner, int) override { ChangeTo(owner, Ai(owner)->id != 0 ? AiIdle() : AiFollow()); }
};

// Writes no pad and never ends itself; it lasts until a state below it is given a message that
// replaces it.
class CAiIdle final : public CAiState {};

// While a child runs, this state watches for guide states and slope stalls. Once the child has
// popped it hands over for good: to AiWait when the leader stands still, otherwise to AiTrack.
class CAiFollow final : public CAiState {
 public:
  void Enter(void* owner, int) override { Push(owner, AiFollowEnter()); }
  void Update(void* owner, int depth) override {
    GM_PLY_WORK* p = Ai(owner)->owner;
    if (IsCurrent(owner, depth)) {
      const GM_PLY_WORK* leader = gmPlyAiLeader();
      // Without a leader nothing is chosen; the state stays current and asks again at the next
      // update.
      if (!leader) return;
      Replace(owner, gmPlyAiStill(leader) ? AiWait() : AiTrack(), depth);
      return;
    }
    PushGuides(owner, depth, AiGuideA(), AiGuideB(), AiGuideC());
    // Tested after the guides, so a stall found in the same update replaces this state even if a
    // guide was just pushed.
    if (gmPlyAiIsSlopeStall(p) && gmPlyAiGroundedOrWaterRun(p)) Replace(owner, AiSlope(), depth);
  }
};

class CAiFollowEnter final : public CAiState {
 public:
  void Enter(void* owner, int) override { ChangeTo(owner, AiApproach()); }
};

// Closes in on the leader on the ground. The tests run in a fixed order: airborne first, then
// still apart or moving differently, then close enough to finish, and last the case where only the
// height differs. Only that last case reaches AiClimb or AiWaitLeaderMoves.
class CAiApproach final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l) return;
    float dx = 0.0f, dy = 0.0f;
    gmPlyAiLocalDelta(p, l, &dx, &dy);
    const float vp = gmPlyAiForward(p), vl = gmPlyAiForward(l);
    GM_PLY_RAW_INPUT out{};
    // A partner already drifting the right way slowly is left to it.
    if (dx > 0.0f && !(vp > -2.0f && vp < 0.0f && dx < 32.0f && vl <= 0.0f)) out.buttons |= kGmAiRight;
    // Mirror of the test above: dx = -20 with vp = 1.5 and vl = 0 leaves left unpressed, while dx
    // = -40 with the same speeds presses it.
    if (dx < 0.0f && !(vp > 0.0f && vp < 2.0f && dx > -32.0f && vl >= 0.0f)) out.buttons |= kGmAiLeft;
    // In the air the buttons computed above are dropped and the last raw ones kept, until
    // AiAirToLeader writes its own pad.
    if (gmPlyAiAirFree(p)) {
      ai->pad = followKeep(p);
      ChangeTo(owner, AiAirToLeader());
      return;
    }
    GM_VEC3 v1 = gmPlyAiVelocity(l), v2 = gmPlyAiVelocity(p);
    // Each velocity is turned by its own player's angle before the two are compared. Two players
    // running at ground speed 3, one on a slope and one on the flat, both become (3, 0), so rel is
    // 0.
    gmPlyAiUnrotate(&v1.x, &v1.y, gmPlyAiAngle(l));
    gmPlyAiUnrotate(&v2.x, &v2.y, gmPlyAiAngle(p));
    const float rel = std::hypot(v1.x - v2.x, v1.y - v2.y);
    if (std::fabs(dx) >= 32.0f || rel >= 1.0f) {
      ai->pad = out;
      // The pad is stored first, so the direction toward the leader stays pressed in the update
      // that hands over to the leap.
      if (gmPlyAiStuck(p)) ChangeTo(owner, AiLeapToLeader());
      return;
    }
    // Within 32 units along the ground and matched in speed, the height decides. A difference
    // under 8 pops back to AiFollow, which then picks AiWait or AiTrack; where gmPlyAiNoLeftStage
    // holds, the height is ignored.
    if (std::fabs(dy) < 8.0f || gmPlyAiNoLeftStage()) {
      ai->pad = followKeep(p);
      Pop(owner, depth);
      return;
    }
    // Walking cannot reduce a difference in height, so the directions are dropped before the
    // handover.
    out.buttons &= static_cast<uint16_t>(~(kGmAiLeft | kGmAiRight));
    ai->pad = out;
    // Negative dy means the leader is higher. Climbing is tried only toward a leader who has
    // footing; one who is lower, or in the air, is waited for.
    ChangeTo(owner, dy < 0.0f && gmPlyAiGroundedOrWaterRun(l) ? AiClimb() : AiWaitLeaderMoves());
  }
  bool HandleEvent(void* owner, const void* event, int) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgObstacle) return false;
    // An obstacle reported while airborne is left unconsumed, since a leap can only start from
    // footing.
    if (!gmPlyAiGroundedOrWaterRun(Ai(owner)->owner)) return false;
    ChangeTo(owner, AiLeapToLeader());
    return true;
  }
};

// Holds A and the direction toward the leader until LeapStep reports the top of the jump, measured
// along the mean of both players' gravity angles. From there AiAirToLeader steers the fall.
class CAiLeapToLeader final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    float dx = 0.0f;
    uint16_t mean = 0;
    if (!followLeaderDx(Ai(owner)->owner, &dx, &mean)) return;
    if (LeapStep(owner, true, dx, mean)) ChangeTo(owner, AiAirToLeader());
  }
};

class CAiAirToLeader final : public CAiState {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    float dx = 0.0f;
    uint16_t mean = 0;
    if (!followLeaderDx(p, &dx, &mean)) return;
    // Cleared before the two tests, so within 32 units to either side nothing is pressed: dx = 20
    // lets the partner fall straight, dx = 40 presses right.
    ai->pad = GM_PLY_RAW_INPUT{};
    if (dx >= 32.0f) ai->pad.buttons = kGmAiRight;
    if (dx <= -32.0f) ai->pad.buttons = kGmAiLeft;
    if (gmPlyAiGroundedOrWaterRun(p)) ChangeTo(owner, AiApproach());
  }
};

// Entered when the leader cannot be reached by walking or jumping. It ends on the first leader
// record with a velocity other than exactly zero, and the approach then starts over.
class CAiWaitLeaderMoves final : public CAiState {
 public:
  bool HandleEvent(void* owner, const void* event, int) override {
    const auto* m = static_cast<const GM_MESSAGE*>(event);
    if (m->code != kGmMsgLeader || !m->data) return false;
    const auto* r = static_cast<const GM_PLY_AI_RECORD*>(m->data);
    if (r->vel.x == 0.0f && r->vel.y == 0.0f) return false;
    ChangeTo(owner, AiFollowEnter());
    return true;
  }
};

// Allows up to three jumps. CAiClimbTry lowers counter at each jump and sets climbDone once the
// height is reached; both live on the CAiPlayer and are read here when the child has popped. Three
// misses run 3, 2, 1, 0, and the landing after the third goes to AiWaitLeaderMoves.
class CAiClimb final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    Ai(owner)->counter = 3;
    Ai(owner)->climbDone = 0;
    Push(owner, AiClimbTry());
  }
  void Leave(void* owner) override {
    Ai(owner)->counter = 0;
    Ai(owner)->climbDone = 0;
  }
  void Update(void* owner, int depth) override {
    if (!IsCurrent(owner, depth)) return;
    if (Ai(owner)->climbDone) Replace(owner, AiApproach(), depth);
    else if (Ai(owner)->counter > 0) Push(owner, AiClimbTry());
    else Replace(owner, AiWaitLeaderMoves(), depth);
  }
};

class CAiClimbTry final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_WORK* l = gmPlyAiLeader();
    // Waits until the partner is supported, at rest and has let go of the jump buttons, so that
    // the A set below is a new press and not a continued one.
    if (!l || !(p->obj.moveFlags & 0x1) || (p->held & kGmAiJumps) || !gmPlyAiStill(p)) return;
    float dx = 0.0f, dy = 0.0f;
    gmPlyAiLocalDelta(p, l, &dx, &dy);
    // Only a leader at least 8 units higher is worth a jump. At dy = -7, or with the leader lower,
    // the climb counts as done and no try is used up.
    if (dy <= -8.0f) {
      if (ai->counter > 0) --ai->counter;
      ai->pad = GM_PLY_RAW_INPUT{};
      ai->pad.buttons = kGmAiA;
      ChangeTo(owner, AiClimbHold());
      return;
    }
    ai->climbDone = 1;
    ai->counter = 0;
    Pop(owner, depth);
  }
};

// Keeps A down through the whole jump, then pops to CAiClimb on landing, which decides on another
// try.
class CAiClimbHold final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    ai->pad = GM_PLY_RAW_INPUT{};
    ai->pad.buttons = kGmAiA;
    if (ai->owner->obj.moveFlags & 0x1) Pop(owner, depth);
  }
};

// Steers in plain world axes, without turning by gravity, and in all four directions. With dx = 20
// and dy = -30 it presses right and up, and as the distance is about 36 it also pops in that same
// update.
class CAiGuideA final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    if (!gmPlyAiGuideAState(p->state)) {
      ChangeTo(owner, AiAirToLeader());
      return;
    }
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l) return;
    const float dx = l->obj.pos.x - p->obj.pos.x, dy = l->obj.pos.y - p->obj.pos.y;
    GM_PLY_RAW_INPUT out{};
    if (dx > 16.0f) out.buttons |= kGmAiRight;
    if (dx < -16.0f) out.buttons |= kGmAiLeft;
    if (dy > 16.0f) out.buttons |= kGmAiDown;
    if (dy < -16.0f) out.buttons |= kGmAiUp;
    ai->pad = out;
    if (std::hypot(dx, dy) <= 64.0f) Pop(owner, depth);
  }
};

class CAiGuideB final : public CAiState {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    if (p->state != 158) {
      ChangeTo(owner, AiAirToLeader());
      return;
    }
    GM_PLY_RAW_INPUT out{};
    // Motions 33 and 34 force a direction; with any other motion the left and right of the raw
    // input are kept and all other buttons dropped.
    if (p->motion == 33) out.buttons = kGmAiLeft;
    else if (p->motion == 34) out.buttons = kGmAiRight;
    else out.buttons = p->raw.buttons & (kGmAiLeft | kGmAiRight);
    ai->pad = out;
  }
};

// Presses nothing itself; it only holds the place until the player leaves the special states.
class CAiGuideC final : public CAiState {
 public:
  void Update(void* owner, int) override {
    if (!gmPlyAiSpecialState(Ai(owner)->owner->state)) ChangeTo(owner, AiAirToLeader());
  }
};

class CAiSlope final : public CAiState {
 public:
  void Enter(void* owner, int) override { Push(owner, AiSlopeFace()); }
  void Update(void* owner, int depth) override {
    const GM_PLY_WORK* l = gmPlyAiLeader();
    // A leader in states 13 to 15 ends the recovery early, even in the middle of the dash.
    const bool balancing = l && l->state >= 13 && l->state <= 15;
    if (IsCurrent(owner, depth) || balancing) Replace(owner, AiChooser(), depth);
  }
};

// Turns the partner toward the leader before the dash. At equal x the partner counts as not right
// of the leader and so has to face right.
class CAiSlopeFace final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const GM_PLY_WORK* l = gmPlyAiLeader();
    if (!l || !gmPlyAiGroundedOrWaterRun(p) || !gmPlyAiStill(p)) return;
    const bool rightOf = p->obj.pos.x > l->obj.pos.x;
    if (rightOf && !gmPlyFacingLeft(p)) {
      if (p->state != 2) ai->pad.buttons = kGmAiLeft;
    } else if (!rightOf && gmPlyFacingLeft(p)) {
      if (p->state != 2) ai->pad.buttons = kGmAiRight;
    } else {
      ChangeTo(owner, AiSlopeDash());
    }
  }
};

// Presses down while at rest and adds A in state 7, and is finished once state 11 or 12 is
// reached. The pad is emptied on the way out, so neither button stays down after the pop.
class CAiSlopeDash final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    GM_PLY_RAW_INPUT out{};
    if (gmPlyAiStill(p)) out.buttons |= kGmAiDown;
    if (p->state == 7) out.buttons |= kGmAiA;
    if (p->state == 11 || p->state == 12) {
      ai->pad = GM_PLY_RAW_INPUT{};
      Pop(owner, depth);
      return;
    }
    ai->pad = out;
  }
};

}  // namespace

// PushGuides and gmPlyAiStateName compare states by pointer, so each of these functions has to
// return the same object on every call.
GM_PLY_AI_SINGLETON(AiRoot)
GM_PLY_AI_SINGLETON(AiActive)
GM_PLY_AI_SINGLETON(AiSuspended)
GM_PLY_AI_SINGLETON(AiChooser)
GM_PLY_AI_SINGLETON(AiIdle)
GM_PLY_AI_SINGLETON(AiFollow)
GM_PLY_AI_SINGLETON(AiFollowEnter)
GM_PLY_AI_SINGLETON(AiApproach)
GM_PLY_AI_SINGLETON(AiLeapToLeader)
GM_PLY_AI_SINGLETON(AiAirToLeader)
GM_PLY_AI_SINGLETON(AiWaitLeaderMoves)
GM_PLY_AI_SINGLETON(AiClimb)
GM_PLY_AI_SINGLETON(AiClimbTry)
GM_PLY_AI_SINGLETON(AiClimbHold)
GM_PLY_AI_SINGLETON(AiGuideA)
GM_PLY_AI_SINGLETON(AiGuideB)
GM_PLY_AI_SINGLETON(AiGuideC)
GM_PLY_AI_SINGLETON(AiSlope)
GM_PLY_AI_SINGLETON(AiSlopeFace)
GM_PLY_AI_SINGLETON(AiSlopeDash)

}  // namespace gm::ai_player
