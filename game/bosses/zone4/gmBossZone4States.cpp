// The zone 4 boss's state machine: the root and the battle with their
// event handling, the names of the states and the actions they share.
#include "game/bosses/zone4/gmBossZone4States.h"

#include <algorithm>

#include "framework/gsSnd.h"
#include "game/bosses/common/parts/gmBossPartList.h"
#include "game/bosses/zone4/gmBossZone4Events.h"
#include "game/gimmicks/course/gmGmkScroll.h"
#include "game/gimmicks/sky/gmGmkTornado.h"
#include "game/manager/base/gmDepth.h"
#include "game/objects/gmMapColl.h"
#include "game/objects/gmObjWork.h"

namespace gm::boss::zone4 {
namespace {

constexpr int32_t kZ4FlashOffset = 100;
constexpr uint32_t kZ4TargetSkip = 0x8000;
constexpr float kZ4TornadoSpeedCap = 15.0f;
constexpr int32_t kHitPatternHigh = 22;
constexpr int32_t kZ4PatternLaserRun = 6;

class CRoot : public CZ4Parent {
 public:
  CRoot() : CZ4Parent("CRoot") {}
  void Enter(void* owner, int) override { gmStateStackPush(StackOf(owner), Battle()); }
};

// The level the whole fight returns to. WaitArena runs first, and whenever a phase pops itself
// this state becomes current and pushes PhaseSelect. Events that it handles here are shared by the
// phases, while a phase such as CPhase3 has its own answer to a hit.
class CBattle : public CZ4Parent {
 public:
  CBattle() : CZ4Parent("CBattle") {}
  void Enter(void* owner, int) override { gmStateStackPush(StackOf(owner), WaitArena()); }
  // Does nothing while a child is on the stack, so calling it on each update cannot pile up
  // phases.
  void Update(void* owner, int depth) override { PushIfCurrent(StackOf(owner), PhaseSelect(), depth); }
  bool HandleEvent(void* owner, const void* event, int depth) override {
    CZone4Body* body = BodyOf(owner);
    switch (EventId(event)) {
      case kGmZ4EventHit: HitReaction(body); return true;
      case kGmZ4EventFlash: body->StartFlash(float(kZ4FlashOffset)); return true;
      case kGmZ4EventDefeated: {
        GM_STATE_STACK* s = StackOf(owner);
        // Looks from the top of the stack, whose index is depth, down to 0. If the defeat is
        // already there the event is taken without effect, so a second one does not restart it.
        for (int32_t d = s->depth; d >= 0; --d)
          if (s->states[d] == Defeat()) return true;
        // The interrupted phase has to go first, because PushIfCurrent pushes the defeat only when
        // this state is on top.
        PopTo(s, depth);
        PushIfCurrent(s, Defeat(), depth);
        return true;
      }
      default: return false;
    }
  }

 private:
  static void HitReaction(CZone4Body* body) {
    // The pattern the body is in decides the reaction: pattern 6 gives 22, and each other one
    // gives kHitPattern.
    HitOverride(body, body->posePattern == kZ4PatternLaserRun ? kHitPatternHigh : kHitPattern);
  }
};

// From 128 left of the view at the middle height and the far depth to `toX`,
// both jet groups on and the start cue played.
void z4FlyFromLeft(CZone4Body* body, float toX, int32_t frames, uint32_t kind, int32_t param) {
  const float mid = gmBossZone4ViewMiddleY();
  const float from[3] = {gmBossZone4ViewLeft() - 128.0f, mid, kFar};
  const float to[3] = {toX, mid, kFar};
  PlaceAndMove(body, from, to, frames, kind, param);
  JetGroups(body, 2, 0);
  Cue("k2_Boss4_01");
}

// The state that ends the fight: it does nothing.
class CIdleState : public CZ4State {
 public:
  CIdleState() : CZ4State("CIdleState") {}
};

}  // namespace

gm::CState* Root() {
  static CRoot s;
  return &s;
}
gm::CState* Battle() {
  static CBattle s;
  return &s;
}
gm::CState* Idle() {
  static CIdleState s;
  return &s;
}

const char* StateName(const gm::CState* state) {
  // The cast gives null for a null state and for one that is not a CZ4State, and both then yield a
  // null name.
  const auto* s = dynamic_cast<const CZ4State*>(state);
  return s ? s->name : nullptr;
}

int32_t EventId(const void* event) {
  // A null event reads as -1, so handlers can switch on the result without testing the pointer.
  return event ? static_cast<const GM_BOSS_ZONE4_EVENT*>(event)->word[2] : -1;
}

// The owner must have been stored as a CPart pointer. Going back through CPart first gives the
// right address even if the base is not at the start of the body.
CZone4Body* BodyOf(void* owner) { return static_cast<CZone4Body*>(static_cast<CPart*>(owner)); }
GM_STATE_STACK* StackOf(void* owner) { return &BodyOf(owner)->states; }

void CZ4Parent::AfterChildren(void* owner, int depth, gm::CState* next) {
  GM_STATE_STACK* s = StackOf(owner);
  // While a child is above, the parent waits. Once it is back on top it changes to next, or pops
  // itself when next is null, as CVolleys does.
  if (!IsTop(s, depth)) return;
  if (next)
    PopAndChange(s, next, depth);
  else
    PopSelf(s, depth);
}

bool TimerDone(CZone4Body* body) {
  // Call once per update, as each call takes one off. A timer of 20 is done on the 20th call, and
  // one of 0 at once. It stays done until it is loaded again, and it must not be negative.
  if (body->timer > 0) --body->timer;
  return body->timer == 0;
}

void Pose(CZone4Body* body, int32_t pattern) {
  // Asking for the pattern already set does nothing, so states may repeat a request without
  // restarting the motion.
  if (body->posePattern == pattern) return;
  body->posePattern = body->requestedPattern = pattern;
  // Under an override the new pattern is only recorded. The override keeps playing, and the
  // recorded one is there for when it ends.
  if (body->overrideOn) return;
  gmBossZone4SetPoses(pattern, false);
}

void ForcedPose(CZone4Body* body, int32_t pattern) {
  // A repeated pattern returns before the override is touched, so only a change of pattern ends a
  // running override.
  if (body->posePattern == pattern) return;
  body->posePattern = body->requestedPattern = pattern;
  body->overrideOn = 0;
  gmBossZone4SetPoses(pattern, true);
}

void Override(CZone4Body* body, int32_t pattern, int32_t source) {
  // One override at a time: a second request is dropped while one runs. posePattern is not
  // written, so the pattern underneath is kept.
  if (body->posePattern == pattern || body->overrideOn) return;
  gmBossZone4SetPoses(pattern, false);
  body->overrideOn = 1;
  body->overrideSource = source;
}

void HitOverride(CZone4Body* body, int32_t pattern) {
  if (body->posePattern == kHitPattern) return;
  // Unlike Override, a hit replaces an override that is already running, such as a lunge pose.
  body->overrideOn = 0;
  gmBossZone4SetPoses(pattern, false);
  body->overrideSource = 0;
  body->overrideOn = 1;
}

void JetsOff(CZone4Body* body) {
  for (GM_BOSS_JET& j : body->jets) j.requested = 0;
}
void JetGroups(CZone4Body* body, int32_t group1, int32_t group0) {
  // The first value goes to group 1 and the second to group 0, so JetGroups(b, 0, 3) gives group 0
  // the 3.
  gmBossZone4BodySetJets(body, group1, 1);
  gmBossZone4BodySetJets(body, group0, 0);
}

void FollowScroll(CZone4Body* body) {
  body->object->speed = GM_VEC3{gmGmkScroll.speed, 0.0f, 0.0f};
  body->object->accel = GM_VEC3{};
}
void Stop(CZone4Body* body) {
  body->object->speed = GM_VEC3{};
  body->object->accel = GM_VEC3{};
}

void RiderTargetOff(bool off) {
  CPart* rider = CPartList::Get()->Find(2);
  // The rider removes itself after the defeat, and phases may still call this on leaving, so a
  // missing one is passed over.
  if (!rider || !rider->object) return;
  uint32_t& f = gmStageObj(rider->object)->stageFlags;
  f = off ? (f | kZ4TargetSkip) : (f & ~kZ4TargetSkip);
}

void Facing(CZone4Body* body, bool set) {
  uint32_t& f = body->object->dispFlags;
  f = set ? (f | kGmDispMirrorX) : (f & ~kGmDispMirrorX);
}

float Top() { return float(gmCameraBounds().top); }
float Bottom() { return float(gmCameraBounds().bottom); }
float PlaneZ() { return gmDepthStandard(); }

void Stance(CZone4Body* body, const Z4Stance& stance) {
  // A negative rotation, layout or solids value leaves that part as it is. Mirroring has no such
  // value, so each stance sets or clears it.
  if (stance.rotation >= 0) gmBossZone4BodySetRotation(body, stance.rotation);
  Facing(body, stance.mirrored);
  if (stance.forced)
    ForcedPose(body, stance.pose);
  else
    Pose(body, stance.pose);
  if (stance.layout >= 0) gmBossZone4BodySetHitLayout(stance.layout, body);
  if (stance.solids >= 0) gmBossZone4BodySetSolids(body, stance.solids);
}

void AtRest(CZone4Body* body) {
  JetsOff(body);
  gmBossZone4BodySetSolids(body, 0);
  gmBossZone4BodySetHitLayout(0, body);
}

void CueEvery(CZone4Body* body, int32_t maxPlays, int32_t interval) {
  body->cues.maxPlays = maxPlays;
  body->cues.plays = 0;
  body->cues.interval = interval;
  // The countdown starts full and not at zero, so with an interval of 30 it has 30 to run from the
  // start.
  body->cues.countdown = interval;
}

void PlaceAndMove(CZone4Body* body, const float from[3], const float to[3], int32_t frames, uint32_t kind,
                  int32_t param) {
  gmBossZone4MoveStart(to, frames, &body->move, body, kind, from, param);
}

void MoveTo(CZone4Body* body, const float to[3], int32_t frames, uint32_t kind, int32_t param) {
  const GM_VEC3& p = body->object->pos;
  // The start is fixed at the call, so any change to the position has to be made before it.
  const float from[3] = {p.x, p.y, p.z};
  gmBossZone4MoveStart(to, frames, &body->move, body, kind, from, param);
}

void FlyAcrossStart(CZone4Body* body) {
  Stop(body);
  // From 128 left of the view to 512 right of it makes the view's width plus 640: a view 960 wide
  // gives 1600 units in 150 frames.
  z4FlyFromLeft(body, gmBossZone4ViewRight() + 512.0f, 150, 0, 0);
  CueEvery(body, 1, 0);
}

void FlyInStart(CZone4Body* body) { z4FlyFromLeft(body, gmBossZone4ViewRef() + 128.0f, 120, 4, 2); }

void InFromRight(CZone4Body* body, float from, uint32_t kind, int32_t param) {
  const float mid = gmBossZone4ViewMiddleY(), right = gmBossZone4ViewRight();
  const float start[3] = {right + from, mid, PlaneZ()};
  // Ends at the spot AtRightEdge uses, so the body can go on from there without a jump. With a
  // from of 128 the way is 192 units.
  const float to[3] = {right - 64.0f, mid, PlaneZ()};
  PlaceAndMove(body, start, to, 60, kind, param);
}

bool ScrollWait(CZone4Body* body) {
  body->object->speed = GM_VEC3{gmGmkScroll.speed, 0.0f, 0.0f};
  JetsOff(body);
  // Also counts the timer down, so a state calls this in place of TimerDone and not beside it.
  return TimerDone(body);
}

// Advances the move as well as testing it, so it belongs once in each update, after PlaceAndMove
// or MoveTo has filled the move.
bool MoveDone(CZone4Body* body) { return gmBossZone4MoveStep(body, &body->move); }

void HoldTornado(float x, float y) {
  if (!gmGmkTornado()) return;
  const float offset[3] = {x, y, 0.0f};
  // The course follows the scroll speed up to 15: a scroll of 9 gives 9 and one of 20 gives 15.
  gmGmkTornadoSetCourse(offset, std::min(gmGmkScroll.speed, kZ4TornadoSpeedCap), 0);
}

bool TornadoReady() {
  const GM_GMK_TORNADO* t = gmGmkTornado();
  return t && (t->status & kGmTornadoReady);
}

void TornadoRequest(uint32_t bits) {
  // The bits are added to the status, so requests made earlier and the ready bit stay set.
  if (GM_GMK_TORNADO* t = gmGmkTornado()) t->status |= bits;
}

void Cue(const char* name) { gsSndPlayCue(nullptr, name, 0); }

void AdvanceOnce(CZone4Body* body) { body->object->pos.x += body->object->speed.x; }

CZone4Arena* ArenaOf() { return gmBossZone4Arena(); }

bool ListStart(CZone4Body* body) {
  // A list already running is left alone and false is returned, so the calls are created once
  // until ListEnd.
  if (body->timedEvents.active) return false;
  body->timedEvents.active = true;
  gmBossZone4EventsCreate(&body->timedEvents);
  return true;
}

void ListEnd(CZone4Body* body) {
  gmBossZone4EventsClear(&body->timedEvents);
  // The calls are destroyed after the list is cleared, then the pointer is dropped so nothing
  // refers to them. Clearing active last lets ListStart build a new list.
  gmBossZone4EventsDestroy(body->timedEvents.calls);
  body->timedEvents.calls = nullptr;
  body->timedEvents.active = false;
}

void AtRightEdge(CZone4Body* body) {
  body->object->pos = GM_VEC3{gmBossZone4ViewRight() - 64.0f, gmBossZone4ViewMiddleY(), PlaneZ()};
}

}  // namespace gm::boss::zone4
