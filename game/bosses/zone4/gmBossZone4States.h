// The zone 4 boss's fight: a stack of state objects run on the body
// (gmBossZone4Body.h). The root holds the battle, the battle the intro or a
// phase, a phase its attack and the attack its steps (depth 4 at most).
// Every state class has one static instance (CWaitThenPop three and
// CMoveThenPop two, alike) that keeps no per-fight data: what a state works
// on lives in the body and the arena. Events reach the states top first;
// the body posts 0 damage, 1 flash, 6 defeat, a laser 5 when it charges.
#pragma once
#include <cstdint>

#include "game/bosses/zone4/gmBossZone4Body.h"
#include "shell/gmState.h"

namespace gm::boss::zone4 {

class CZ4State : public gm::CState {
 public:
  explicit CZ4State(const char* n) : name(n) {}
  const char* const name;
};
// A state that puts children above itself: a Change asked of it does
// nothing (it leaves through PopAndChange or PopSelf).
class CZ4Parent : public CZ4State {
 public:
  using CZ4State::CZ4State;
  void Change(GM_STATE_STACK*, gm::CState*) override {}

 protected:
  // Once every child has popped (the state is the top again): it pops
  // itself, or leaves its place to `next`.
  void AfterChildren(void* owner, int depth, gm::CState* next = nullptr);
};

// The phase the arena's life gives: 1 for life 8 to 5, 2 for 4 to 2, 3 for
// 1, 4 for 0 (0 above 8).
int32_t PhaseNow();
// The class name of a fight state (null for any other state).
const char* StateName(const gm::CState* state);
// The id of an event record.
int32_t EventId(const void* event);

// --- the instances ---
gm::CState* Root();
gm::CState* Battle();
gm::CState* Idle();
gm::CState* WaitArena();
gm::CState* Intro();
gm::CState* IntroLasers();
gm::CState* IntroEnter();
gm::CState* IntroFlyIn();
gm::CState* IntroSlowDown();
gm::CState* IntroSpeedUp();
gm::CState* IntroFlyOut();
gm::CState* IntroSettle();
gm::CState* IntroEnd();
gm::CState* PhaseSelect();
gm::CState* WaitThenPop(int32_t instance);  // 0 to 2
gm::CState* MoveThenPop(int32_t instance);  // 0 and 1
gm::CState* Phase1();
gm::CState* Sweep();
gm::CState* SweepRise();
gm::CState* SweepTurn();
gm::CState* SweepTurnDone();
gm::CState* SweepArrive();
gm::CState* SweepLeave();
gm::CState* LaserRun();
gm::CState* LaserRunClimb();
gm::CState* LaserRunArm();
gm::CState* LaserRunStart();
gm::CState* LaserRunDrift();
gm::CState* FlyBy();
gm::CState* FlyByCross();
gm::CState* LaserLow();
gm::CState* LaserLowArm();
gm::CState* LaserLowStart();
gm::CState* LaserLowDrift();
gm::CState* Phase2Intro();
gm::CState* Phase2Cross();
gm::CState* Phase2Return();
gm::CState* Phase2();
gm::CState* Barrage();
gm::CState* BarrageStart();
gm::CState* BarrageRun();
gm::CState* PushBack();
gm::CState* PushBackOut();
gm::CState* PushBackHold();
gm::CState* PushBackReturn();
gm::CState* PushBackEnd();
gm::CState* Phase3Intro();
gm::CState* Phase3Pose();
gm::CState* Phase3Drifters();
gm::CState* Phase3Catch();
gm::CState* Phase3Climb();
gm::CState* Phase3Speed();
gm::CState* Phase3();
gm::CState* Volleys();
gm::CState* VolleysStart();
gm::CState* VolleysLunge();
gm::CState* Defeat();
gm::CState* DefeatTurn();
gm::CState* DefeatFall();
gm::CState* DefeatCrash();

// --- the actions the states share (the owner is the body) ---
inline constexpr float kFar = -300.0f;   // the depth the boss crosses the view at
inline constexpr int32_t kHitPattern = 21;  // the hit reaction's pose pattern
CZone4Body* BodyOf(void* owner);
GM_STATE_STACK* StackOf(void* owner);
// The frame timer counted down (not below 0); true once it is 0.
bool TimerDone(CZone4Body* body);
void Pose(CZone4Body* body, int32_t pattern);
void ForcedPose(CZone4Body* body, int32_t pattern);
void Override(CZone4Body* body, int32_t pattern, int32_t source);
void JetsOff(CZone4Body* body);
// The kinds asked of jet group 1 (the six) and of group 0 (the two).
void JetGroups(CZone4Body* body, int32_t group1, int32_t group0);
void FollowScroll(CZone4Body* body);
void Stop(CZone4Body* body);
// The rider skipped (true) or found again by the players' target search.
void RiderTargetOff(bool off);
void Facing(CZone4Body* body, bool set);
float Top();
float Bottom();
float PlaneZ();
// How a state sets the body up: its rotation preset, its facing (mirrored
// in x or not), its pose (Pose, or ForcedPose with `forced`), its hit
// layout and its solid preset. A rotation, layout or solid preset of -1 is
// left as it is.
struct Z4Stance {
  int32_t rotation = -1;
  bool mirrored = false;
  int32_t pose = 0;
  bool forced = false;
  int32_t layout = -1;
  int32_t solids = -1;
};
void Stance(CZone4Body* body, const Z4Stance& stance);
// The body as a state leaves it: its jets off, solid preset 0, hit layout 0.
void AtRest(CZone4Body* body);
// The hit reaction's pose `pattern` laid over the body's pose as an override
// of source 0 (not while the hit pose is on).
void HitOverride(CZone4Body* body, int32_t pattern);
// The cue limiter armed afresh: at most `maxPlays` plays (-1: no limit),
// one every `interval` frames, the first after `interval`.
void CueEvery(CZone4Body* body, int32_t maxPlays, int32_t interval);
// Placed at `from` and moving to `to`; MoveFrom the body's position.
void PlaceAndMove(CZone4Body* body, const float from[3], const float to[3], int32_t frames, uint32_t kind,
                  int32_t param);
void MoveTo(CZone4Body* body, const float to[3], int32_t frames, uint32_t kind, int32_t param);
bool MoveDone(CZone4Body* body);
void HoldTornado(float x, float y);
bool TornadoReady();
void TornadoRequest(uint32_t bits);
void Cue(const char* name);
// The fly-by across the view: stopped, placed 128 left of the view at the
// middle height and the far depth, moving 512 past its right over 150 frames
// with both jet groups, its start cue played and the crossing cue armed to
// play once.
void FlyAcrossStart(CZone4Body* body);
// The fly-in: placed 128 left of the view at the middle height and the far
// depth, easing to 128 right of the view's reference over 120 frames with
// both jet groups, its start cue played.
void FlyInStart(CZone4Body* body);
// Back in from the right: placed `from` right of the view at the middle
// height on the play plane, moving to 64 inside the right edge over 60
// frames by move `kind` and `param`.
void InFromRight(CZone4Body* body, float from, uint32_t kind, int32_t param);
// While the timer runs the body moves with the scroll, its jets off;
// true once it is done.
bool ScrollWait(CZone4Body* body);
// The body's x advanced by its speed once.
void AdvanceOnce(CZone4Body* body);
CZone4Arena* ArenaOf();
// Placed at the right edge, 64 inside the view, at the middle height.
void AtRightEdge(CZone4Body* body);
// The body's timed-event list made and marked active unless it is already:
// true when it was made (the caller loads it).
bool ListStart(CZone4Body* body);
// The body's timed-event list cleared, destroyed and marked inactive.
void ListEnd(CZone4Body* body);

}  // namespace gm::boss::zone4
