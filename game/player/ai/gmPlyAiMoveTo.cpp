// Walking to a commanded point (message 5): walk, jump over what blocks the
// way, turn to the final facing, and end in AiMoveDone. Only the target's x
// decides the walk.
#include <algorithm>
#include <cmath>

#include "game/player/ai/gmPlyAiStates.h"

namespace gm::ai_player {
namespace {

// Counted in updates of CAiMoveTo. When it runs out the move ends in AiMoveDone, whether or not
// the point was reached.
constexpr int32_t kMoveTimeOut = 600;

uint16_t moveToward(const CAiPlayer* ai) { return gmPlyAiToward(ai->target[0] - ai->owner->obj.pos.x); }

class CAiMoveTo final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    Ai(owner)->moveToTimer = kMoveTimeOut;
    Push(owner, AiMoveWalk());
  }
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    // Two things end the move: the child popping, which AiMoveFace does once the facing is right,
    // or the timer at 0.
    if (!IsCurrent(owner, depth) && ai->moveToTimer > 0) --ai->moveToTimer;
    else Replace(owner, AiMoveDone(), depth);
  }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgOutsideControl) return false;
    Replace(owner, AiMoveToSuspended(), depth);
    return true;
  }
};

// The target stays on the CAiPlayer, so steering again walks to the same point, with the timer
// back at its full 600.
class CAiMoveToSuspended final : public CAiState {
 public:
  bool HandleEvent(void* owner, const void* event, int) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgSteerAgain) return false;
    ChangeTo(owner, AiMoveTo());
    return true;
  }
};

class CAiMoveWalk final : public CAiState {
 public:
  void Enter(void* owner, int) override {
    if (gmPlyAiAirFree(Ai(owner)->owner)) ChangeTo(owner, AiMoveAir());
  }
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    if (gmPlyAiAirFree(p)) {
      ChangeTo(owner, AiMoveAir());
      return;
    }
    // Tested before arrival, so a partner held in place jumps however near the point is.
    if (gmPlyAiStuck(p)) {
      ChangeTo(owner, AiMoveJump());
      return;
    }
    const float dx = ai->target[0] - p->obj.pos.x;
    const GM_VEC3 v = gmPlyAiVelocity(p);
    // Slower the nearer: 10 at 160 units, never below 0.2.
    const float limit = std::max(std::fabs(dx) / 16.0f, 0.2f);
    // Arrival needs both nearness and almost no speed; a partner that runs across the point steers
    // back to it.
    if (std::fabs(dx) < 0.5f && std::hypot(v.x, v.y) < 0.25f) {
      ChangeTo(owner, AiMoveFace());
      return;
    }
    ai->pad = GM_PLY_RAW_INPUT{};
    // At or above the limit nothing is pressed and the partner coasts: at dx = -80 the limit is 5,
    // so left is held only while v.x is above -5.
    if (dx < 0.0f && v.x > -limit) ai->pad.buttons = kGmAiLeft;
    if (dx > 0.0f && v.x < limit) ai->pad.buttons = kGmAiRight;
  }
  bool HandleEvent(void* owner, const void* event, int) override {
    if (static_cast<const GM_MESSAGE*>(event)->code != kGmMsgObstacle) return false;
    CAiPlayer* ai = Ai(owner);
    // Within 32 units an obstacle is ignored, so a point close to a wall can be reached without
    // jumping over it.
    if (!gmPlyAiGroundedOrWaterRun(ai->owner) || std::fabs(ai->target[0] - ai->owner->obj.pos.x) <= 32.0f) {
      return false;
    }
    ChangeTo(owner, AiMoveJump());
    return true;
  }
};

class CAiMoveJump final : public CAiStateEnterFrame {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    ai->pad = GM_PLY_RAW_INPUT{};
    ai->pad.buttons = moveToward(ai);
    // On footing with a jump button still held, A is left out for an update so that the next one
    // is a fresh press; in the air it stays down.
    if (!(gmPlyAiGroundedOrWaterRun(p) && (p->held & kGmAiJumps))) ai->pad.buttons |= kGmAiA;
    if (gmPlyAiPastApex(p, 0)) ChangeTo(owner, AiMoveAir());
  }
};

// Covers the fall after a jump as well as walking off an edge, and goes back to walking on
// landing.
class CAiMoveAir final : public CAiState {
 public:
  void Update(void* owner, int) override {
    CAiPlayer* ai = Ai(owner);
    ai->pad = GM_PLY_RAW_INPUT{};
    ai->pad.buttons = moveToward(ai);
    if (gmPlyAiGroundedOrWaterRun(ai->owner)) ChangeTo(owner, AiMoveWalk());
  }
};

class CAiMoveFace final : public CAiState {
 public:
  void Update(void* owner, int depth) override {
    CAiPlayer* ai = Ai(owner);
    GM_PLY_WORK* p = ai->owner;
    const bool wantLeft = ai->targetFlag != 0;
    if (gmPlyFacingLeft(p) == wantLeft) {
      Pop(owner, depth);
      return;
    }
    ai->pad = GM_PLY_RAW_INPUT{};
    // No direction is pressed during state 2; the facing is just checked again at the next update.
    if (p->state != 2) ai->pad.buttons = wantLeft ? kGmAiLeft : kGmAiRight;
  }
};

// Stays, pressing nothing, until CAiRoot receives its next command.
class CAiMoveDone final : public CAiState {};

}  // namespace

GM_PLY_AI_SINGLETON(AiMoveTo)
GM_PLY_AI_SINGLETON(AiMoveToSuspended)
GM_PLY_AI_SINGLETON(AiMoveWalk)
GM_PLY_AI_SINGLETON(AiMoveJump)
GM_PLY_AI_SINGLETON(AiMoveAir)
GM_PLY_AI_SINGLETON(AiMoveFace)
GM_PLY_AI_SINGLETON(AiMoveDone)

}  // namespace gm::ai_player
