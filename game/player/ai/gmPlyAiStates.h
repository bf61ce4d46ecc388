// The states of the partner's controller and the tests they share. Every
// state is a data-less singleton; what it works on lives in the controller
// (the stack's owner). The tree:
//   AiRoot > AiActive | AiIdle | AiMoveTo
//   AiActive > AiChooser -> AiFollow | AiIdle;  message 2 -> AiSuspended
//   AiFollow > approach, climb, guides; then AiWait or AiTrack take turns
//   AiWait > walk to the spot behind the leader, turn, hop
//   AiTrack > replay the leader's recorded track (the ring lives only here)
//   AiMoveTo > walk to a commanded point, then AiMoveDone
// The leader is always the player of slot 0; the partner is the owner.
#pragma once
#include <cstdint>

#include "game/player/ai/gmPlyAi.h"

// Every state, in one list: the name of the singleton's getter.
#define GM_PLY_AI_STATE_LIST(X)                                                                          \
  X(AiRoot) X(AiActive) X(AiSuspended) X(AiChooser) X(AiIdle) X(AiFollow) X(AiFollowEnter) X(AiApproach) \
  X(AiLeapToLeader) X(AiAirToLeader) X(AiWaitLeaderMoves) X(AiClimb) X(AiClimbTry) X(AiClimbHold)        \
  X(AiGuideA) X(AiGuideB) X(AiGuideC) X(AiSlope) X(AiSlopeFace) X(AiSlopeDash) X(AiWait) X(AiWaitWalk)   \
  X(AiWaitTurn) X(AiHop) X(AiHopLand) X(AiTrack) X(AiTrackStart) X(AiReplay) X(AiReplayJump)             \
  X(AiReplayDash) X(AiReplayGuideA) X(AiReplayGuideB) X(AiReplayGuideC) X(AiMoveTo) X(AiMoveToSuspended) \
  X(AiMoveWalk) X(AiMoveJump) X(AiMoveAir) X(AiMoveFace) X(AiMoveDone)

namespace gm::ai_player {
#define GM_PLY_AI_STATE_GETTER(name) gm::CState* name();
GM_PLY_AI_STATE_LIST(GM_PLY_AI_STATE_GETTER)
#undef GM_PLY_AI_STATE_GETTER
}  // namespace gm::ai_player

inline gm::CState* gmPlyAiRootState() { return gm::ai_player::AiRoot(); }
inline gm::CState* gmPlyAiMoveToState() { return gm::ai_player::AiMoveTo(); }
// The name of a state (its getter's), "" for none: for logs and tests.
const char* gmPlyAiStateName(const gm::CState* state);

// The spot behind a standing leader: at least gmPlyAiNearDistance and less
// than gmPlyAiNearDistance + gmPlyAiNearSlack along the ground.
extern float gmPlyAiNearDistance;
extern float gmPlyAiNearSlack;

// Pad bits the states press.
inline constexpr uint16_t kGmAiUp = 0x1;
inline constexpr uint16_t kGmAiDown = 0x2;
inline constexpr uint16_t kGmAiLeft = 0x4;
inline constexpr uint16_t kGmAiRight = 0x8;
inline constexpr uint16_t kGmAiA = 0x1000;
inline constexpr uint16_t kGmAiJumps = 0x3000;

// The tests every state uses (p is a player).
GM_PLY_WORK* gmPlyAiLeader();
bool gmPlyAiGrounded(const GM_PLY_WORK* p);
// Grounded, or in state 29 (water run).
bool gmPlyAiGroundedOrWaterRun(const GM_PLY_WORK* p);
// Airborne, and not in a state objects steer (148-150, 158) or water run.
bool gmPlyAiAirFree(const GM_PLY_WORK* p);
bool gmPlyAiSpecialState(int32_t state);
// States 148 to 150, into which objects put the player.
inline bool gmPlyAiGuideAState(int32_t state) { return state >= 148 && state <= 150; }
// Along the ground by the ground speed unless movement flag 0x8000 is set;
// z is 0.
GM_VEC3 gmPlyAiVelocity(const GM_PLY_WORK* p);
bool gmPlyAiStill(const GM_PLY_WORK* p);
// Tilt z plus gravity angle: the direction of ground motion.
uint16_t gmPlyAiAngle(const GM_PLY_WORK* p);
// The player's velocity in its own frame, x: forward along the ground.
float gmPlyAiForward(const GM_PLY_WORK* p);
// Pushing (state 18) without moving at all.
bool gmPlyAiStuck(const GM_PLY_WORK* p);
// The leader's local x relative to the partner in the mean frame of their
// ground directions, and the position itself in that frame.
void gmPlyAiLocalDelta(const GM_PLY_WORK* partner, const GM_PLY_WORK* leader, float* dx, float* dy);
// In position: near (|dx| >= distance or override A, and |dx| < distance +
// slack) and behind (both facing the same way with the leader ahead, or
// override B).
bool gmPlyAiInPosition(const GM_PLY_AI* ai, bool overrideA, bool overrideB);
// The hop permission: firm floor ahead of a standing leader and nothing
// solid at the far probe.
bool gmPlyAiLeaderFloorAhead(const GM_PLY_WORK* leader);
// Probe direction by gravity quadrant: 0 facing right, 1 facing left, 2 the
// ground below.
uint16_t gmPlyAiProbeDirection(uint16_t gravity, int which);
bool gmPlyAiLeaderMoved(const GM_PLY_WORK* leader, const GM_PLY_WORK* partner);
// Rotates (x, y) by minus angle.
void gmPlyAiUnrotate(float* x, float* y, uint16_t angle);
// The point relative to the partner, turned by minus the mean of `gravity`
// and the partner's gravity angle (tilts left out): x; the mean in *mean.
float gmPlyAiGravityDx(const GM_PLY_WORK* partner, const GM_VEC3& point, uint16_t gravity, uint16_t* mean);
// Airborne (free) and no longer rising in the frame turned by minus `angle`.
bool gmPlyAiPastApex(const GM_PLY_WORK* p, uint16_t angle);
// Right for a positive x, left for a negative one, nothing for 0.
inline uint16_t gmPlyAiToward(float dx) { return dx > 0.0f ? kGmAiRight : dx < 0.0f ? kGmAiLeft : 0; }

namespace gm::ai_player {

// The base of the controller's states: the owner is always a CAiPlayer.
class CAiState : public gm::CState {
 protected:
  static CAiPlayer* Ai(void* owner) { return static_cast<CAiPlayer*>(owner); }
  static GM_STATE_STACK* Stack(void* owner) { return &Ai(owner)->states; }
  static const gm::CState* Top(void* owner) { return Stack(owner)->states[Stack(owner)->depth]; }
  // Leaf operations.
  void ChangeTo(void* owner, gm::CState* next) { Change(Stack(owner), next); }
  void Pop(void* owner, int depth) { PopSelf(Stack(owner), depth); }
  // Composite operations.
  bool IsCurrent(void* owner, int depth) const { return IsTop(Stack(owner), depth); }
  void Push(void* owner, gm::CState* child) { gmStateStackPush(Stack(owner), child); }
  void PopChildren(void* owner, int depth) { PopTo(Stack(owner), depth); }
  void Replace(void* owner, gm::CState* next, int depth) { PopAndChange(Stack(owner), next, depth); }
  // The guides of a composite at `depth`, by the partner's state: a (states
  // 148-150), b (158) and c (the special states), each pushed over the
  // composite's children unless it is the top already.
  void PushGuides(void* owner, int depth, gm::CState* a, gm::CState* b, gm::CState* c);
  // A leap's step toward a point `dx` away along gravity: the pad cleared,
  // then A and the stick toward the point when `toward`; true once the
  // partner is past its jump's apex in the frame turned by `mean`.
  static bool LeapStep(void* owner, bool toward, float dx, uint16_t mean);
};

// States whose per-frame step runs as soon as they are entered, so that
// their pad applies in the frame of the change.
class CAiStateEnterFrame : public CAiState {
 public:
  void Enter(void* owner, int depth) override { Update(owner, depth); }
};

}  // namespace gm::ai_player

// Defines the getter of a state class C<name> of the same file.
#define GM_PLY_AI_SINGLETON(name) \
  gm::CState* name() {            \
    static C##name state;         \
    return &state;                \
  }
